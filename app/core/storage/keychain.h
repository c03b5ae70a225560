#pragma once

// The platform keychain: text items of the application's one service, keyed by name.
// Production: the Secret Service (libsecret over D-Bus). Where no Secret Service answers,
// device-wide settings fall back to a 0600 file, and secrets are not stored at all.

#include <QCoroTask>
#include <QString>

#include <QFuture>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolva {

class Keychain {
public:
    virtual ~Keychain() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    virtual QCoro::Task<std::map<QString, QString>> readAll() = 0;
    virtual QCoro::Task<void> removeAll() = 0;

    // The keychain the application uses: a DeviceKeychain over the Secret Service and the
    // fallback file.
    static std::shared_ptr<Keychain> application();
    static void setApplication(std::shared_ptr<Keychain> keychain); // tests
};

// Keys whose values are secrets (passwords, tokens).
bool isSecretKey(const QString &key);

// In memory, for tests; can be told to fail like a platform keychain.
class MemoryKeychain final : public Keychain {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    std::map<QString, QString> items;
    // When set, every operation throws PlatformError(code, message).
    std::optional<std::pair<QString, QString>> failure;

private:
    void maybeFail() const;
};

// A JSON file written atomically with mode 0600. Secrets are refused: reads answer none and
// writes are dropped with a log line that never holds the value. A file that cannot be parsed
// is renamed aside (".damaged-<time>") before anything writes a new one.
class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    static QString defaultPath();

private:
    std::map<QString, QString> load() const;
    void save(const std::map<QString, QString> &items) const;
    QString _path;
    // The items as last read or written, and how the file stood then: it is read again only
    // when something else changed it.
    mutable std::optional<std::map<QString, QString>> _items;
    mutable QByteArray _itemsStamp;
};

// The Secret Service through libsecret; calls run off the UI thread (libsecret's calls block).
// Each call has a time limit (a keyring may wait for the learner to choose a password, or not
// answer at all): past it the call is cancelled and fails with PlatformError("timeout"). The calls run on
// threads of their own, which the end of the process never waits for. After one call passed its
// limit, the others fail at once.
class SecretServiceKeychain final : public Keychain {
public:
    static constexpr qint64 kDefaultLimitMs = 5000;
    explicit SecretServiceKeychain(QString service = QStringLiteral("quendrel"), qint64 limitMs = kDefaultLimitMs);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    // True when a Secret Service is registered or activatable on the session bus. Blocks on
    // D-Bus (each question at most a short time): call it off the UI thread. Without a session
    // bus it answers false at once, never starting one (D-Bus would launch one, and a keyring).
    static bool available();

private:
    QString _service;
    qint64 _limitMs;
    // Set when a call passed its limit: later calls fail at once.
    std::shared_ptr<std::atomic<bool>> _unresponsive = std::make_shared<std::atomic<bool>>(false);
};

// The application's keychain. Which store holds the device's settings is decided once, off the
// UI thread, at the first call: the Secret Service when one answers, otherwise the fallback
// file. Once the Secret Service has held the settings a note beside the file says so, and a
// later start without it keeps the defaults and writes nothing (read-only: reads answer none,
// writes are dropped with a log line, listing all items fails as unreadable) instead of reading,
// then overwriting, a file that is not where the settings are. Deleting the note moves the
// device to the file for good.
//
// The Secret Service may keep every caller waiting (a keyring asking the learner for a
// password, or hung), and the start-up reads settings before the first screen. So while it
// holds the settings, a 0600 copy of the ones that are not secrets (never a secret) answers the
// reads at once and takes the writes at once; the Secret Service gets the writes in the
// background, in order. The copy is filled from the Secret Service once, in the background, by
// the first start of a device that had none; until then reads ask the Secret Service. Secrets
// are always read from and written to the Secret Service, and kept in memory for the run.
class DeviceKeychain final : public Keychain {
public:
    enum class Store { secretService, file, readOnly };
    struct Sources {
        std::function<bool()> secretServiceAvailable; // called on a pool thread
        std::function<std::shared_ptr<Keychain>()> secretService;
        QString fallbackPath;
    };

    explicit DeviceKeychain(Sources sources);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    // The store in use (decides it on the first call).
    QCoro::Task<Store> store();
    static QString secretServiceNotePath(const QString &fallbackPath);
    static QString settingsCopyPath(const QString &fallbackPath);

    // A new installation forgets what an earlier one left. With the Secret Service this returns
    // true at once: the copy starts empty (reads answer none from now on) and the Secret
    // Service's items are deleted in the background. Otherwise false, and nothing is done.
    QCoro::Task<bool> forgetEverythingInBackground();
    // Resolves when the background writes queued so far are done (tests, and the end of a fill).
    QCoro::Task<void> settled();

    struct Background;

private:
    // The chosen store; null when read-only.
    QCoro::Task<std::shared_ptr<Keychain>> chosen();
    void choose(bool secretServiceAvailable);
    void dropped(const QString &key) const;
    // Where the settings that are not secrets are read: the copy once it is complete.
    bool readsFromCopy(const QString &key) const;
    // A write or removal (no value) of a setting that is not a secret, by the copy.
    QCoro::Task<void> change(QString key, std::optional<QString> value);

    Sources _sources;
    std::optional<QFuture<bool>> _probe;
    std::optional<Store> _store;
    std::shared_ptr<Keychain> _keychain;
    std::shared_ptr<Background> _background;
    // Secrets written during this run, read before any store: without a Secret Service (or when
    // it fails) the signed-in learner's password still serves every exchange of the run. Never
    // written anywhere.
    std::map<QString, QString> _runSecrets;
};

} // namespace tolva
