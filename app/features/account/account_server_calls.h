#pragma once

// One-shot account calls to the maker's servers: creation, existence, password reset, the
// newsletter and the set-up of an account from an outside sign-in token. Each call ends with
// its result or with its own exception type; messages are for logs, screens pick their texts.
// Nothing here logs: the forms carry passwords and tokens.

#include "features/product/app_config.h"
#include "core/errors.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tolva {

// Where the calls go; production values come from the configuration, tests give 127.0.0.1.
struct AccountServers {
    QUrl sync;
    QUrl utility;
    QString noEmailPlaceholder;

    static AccountServers of(const AppConfig &config);
    bool operator==(const AccountServers &) const = default;
};

extern const Provider<AccountServers> accountServersProvider;

struct RegistrationResult {
    bool created = false;
    std::optional<QString> uid;
    bool operator==(const RegistrationResult &) const = default;
};

// A call failure with the HTTP status when the server answered.
class AccountCallError : public TolvaError {
public:
    explicit AccountCallError(const QString &message, std::optional<int> status = std::nullopt)
        : TolvaError(message)
        , _status(status)
    {
    }
    std::optional<int> status() const { return _status; }
    // No answer came: the connection failed or the time limit passed.
    bool connectionFailed() const { return _connectionFailed; }
    void markConnectionFailed() { _connectionFailed = true; }

private:
    std::optional<int> _status;
    bool _connectionFailed = false;
};

#define TOLVA_ACCOUNT_ERROR_TYPE(Name)                                                                                 \
    class Name : public AccountCallError {                                                                             \
    public:                                                                                                            \
        using AccountCallError::AccountCallError;                                                                      \
        QString typeName() const override { return QStringLiteral(#Name); }                                           \
    };

TOLVA_ACCOUNT_ERROR_TYPE(RegistrationException)
// Also the failure of the existence check.
TOLVA_ACCOUNT_ERROR_TYPE(PasswordResetException)
TOLVA_ACCOUNT_ERROR_TYPE(NewsletterSubscriptionException)

class ThirdPartyAccountException : public AccountCallError {
public:
    explicit ThirdPartyAccountException(const QString &message, std::optional<int> status = std::nullopt,
                                        bool missingEmail = false)
        : AccountCallError(message, status)
        , _missingEmail(missingEmail)
    {
    }
    QString typeName() const override { return QStringLiteral("ThirdPartyAccountException"); }
    bool missingEmail() const { return _missingEmail; }

private:
    bool _missingEmail;
};

enum class PasswordResetOutcome { sent, accountNotFound };

struct NewsletterContact {
    QString listId;
    QString email;
    QString type;
    QString languages;
    QString firstName;
};

enum class NewsletterSubscriptionOutcome { subscribed, alreadySubscribedAttributesUpdated };

struct ThirdPartyAccount {
    QString email;
    QString generatedPassword;
    bool newAccount = false;
    bool operator==(const ThirdPartyAccount &) const = default;
};

inline constexpr qint64 kAccountCallTimeLimitMs = 31000;
inline constexpr qint64 kThirdPartySetupTimeLimitMs = 35000;

QCoro::Task<RegistrationResult> registerAccountOnServer(QString email, QString language, bool sendWelcome,
                                                        QString password, QString platform,
                                                        AccountServers servers = AccountServers::of(AppConfig{}));

QCoro::Task<bool> accountExists(QString email, AccountServers servers = AccountServers::of(AppConfig{}));

// Sends the reset request only when the account exists.
QCoro::Task<PasswordResetOutcome> requestPasswordReset(QString email,
                                                       AccountServers servers = AccountServers::of(AppConfig{}));

// A contact already on the list (400) has its details updated instead.
QCoro::Task<NewsletterSubscriptionOutcome> subscribeToNewsletter(NewsletterContact contact,
                                                                 AccountServers servers = AccountServers::of(AppConfig{}));

// `email` none: the placeholder is sent and the server's answer must name the e-mail.
QCoro::Task<ThirdPartyAccount> setupThirdPartyAccount(QString appName, std::optional<QString> email, QString language,
                                                      QString token, QString type,
                                                      qint64 timeLimitMs = kThirdPartySetupTimeLimitMs,
                                                      std::optional<QUrl> endpoint = std::nullopt,
                                                      AccountServers servers = AccountServers::of(AppConfig{}));

ThirdPartyAccount parseThirdPartyAccount(const QString &body, int status, const QString &sentEmail,
                                         const QString &noEmailPlaceholder = AppConfig{}.noEmailPlaceholder);

// The set-up call as the outside sign-in flow uses it; tests give another.
using ThirdPartyAccountSetup =
    std::function<QCoro::Task<ThirdPartyAccount>(QString appName, std::optional<QString> email, QString language,
                                                 QString token, QString type, qint64 timeLimitMs,
                                                 std::optional<QUrl> endpoint)>;
extern const Provider<ThirdPartyAccountSetup> thirdPartyAccountSetupProvider;

} // namespace tolva
