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
    // The value that a later start would read: none where it lives only for this run.
    virtual QCoro::Task<std::optional<QString>> readLasting(QString key) { return read(std::move(key)); }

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
// Nothing here makes the keyring ask the learner anything: locked items are neither read nor
// unlocked, and new items go to the default collection only when it exists and is unlocked,
// else to the session collection (never a new collection).
// Each call has a time limit (a keyring may wait for the learner to choose a password, or not
// answer at all): past it the call is cancelled and fails with PlatformError("timeout"). The calls run on
// threads of their own, which the end of the process never waits for. After one call passed its
// limit, the others fail at once.
class SecretServiceKeychain final : public Keychain {
public:
    static constexpr qint64 kDefaultLimitMs = 5000;
    explicit SecretServiceKeychain(QString service = QStringLiteral("quendrel"), qint64 limitMs = kDefaultLimitMs);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    // Not the items of the session collection, which end with the keyring's run.
    QCoro::Task<std::optional<QString>> readLasting(QString key) override;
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

// The application's keychain. The device's settings (not secrets) are kept in a 0600 file in
// the user's data folder, whether a Secret Service answers or not: a keyring that comes and
// goes between starts (another desktop, a session without one) never changes where they are
// read, and reading them never waits on D-Bus. Secrets (passwords, tokens) go to the Secret
// Service when one answers (asked once, off the UI thread, at the first secret's call), and are
// kept in memory for the run in any case; without a Secret Service they are not stored.
//
// Earlier versions moved the settings into the Secret Service once one answered (with a note
// beside the file); the first call brings them back into the file.
class DeviceKeychain final : public Keychain {
public:
    // Where secrets are kept beyond the run.
    enum class Store { secretService, file };
    struct Sources {
        std::function<bool()> secretServiceAvailable; // called on a pool thread
        std::function<std::shared_ptr<Keychain>()> secretService;
        QString fallbackPath;
    };

    explicit DeviceKeychain(Sources sources);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<std::optional<QString>> readLasting(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    // Where secrets go (asks the bus on the first call).
    QCoro::Task<Store> store();
    // The note and settings copy of earlier versions.
    static QString secretServiceNotePath(const QString &fallbackPath);
    static QString settingsCopyPath(const QString &fallbackPath);

    // A new installation forgets what an earlier one left. With the Secret Service this returns
    // true: the settings are forgotten at once, the Secret Service's items in the background
    // (secrets wait for that). Otherwise false, and nothing is done.
    QCoro::Task<bool> forgetEverythingInBackground();
    // Resolves when the background work started so far is done.
    QCoro::Task<void> settled();

    struct SecretSide;

private:
    // The Secret Service, or null when none answers.
    QCoro::Task<std::shared_ptr<Keychain>> secretService();
    // Brings back the settings that earlier versions kept elsewhere, once.
    QCoro::Task<void> settingsReady();
    QCoro::Task<void> moveEarlierSettings();

    std::shared_ptr<SecretSide> _secrets;
    std::shared_ptr<FileKeychain> _file;
    std::optional<QFuture<void>> _settingsMoved;
    std::optional<QFuture<void>> _forgetting;
    // Secrets written during this run, read before any store: without a Secret Service (or when
    // it fails) the signed-in learner's password still serves every exchange of the run. Never
    // written anywhere.
    std::map<QString, QString> _runSecrets;
};

} // namespace tolva
