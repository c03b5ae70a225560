#pragma once

// The platform keychain: text items of the application's one service, keyed by name.
// Production: the Secret Service (libsecret over D-Bus). Where no Secret Service answers,
// device-wide settings fall back to a 0600 file, and secrets are not stored at all.

#include <QCoroTask>
#include <QString>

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

    // The keychain the application uses: the Secret Service when one answers on the session
    // bus, otherwise the fallback file. Decided once per process.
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
// writes are dropped with a log line that never holds the value.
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
};

// The Secret Service through libsecret; calls run off the UI thread.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(QString service = QStringLiteral("quendrel"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<std::map<QString, QString>> readAll() override;
    QCoro::Task<void> removeAll() override;

    // True when a Secret Service is registered or activatable on the session bus.
    static bool available();

private:
    QString _service;
};

} // namespace tolva
