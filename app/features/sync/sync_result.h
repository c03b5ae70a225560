#pragma once

// The outcome of a synchronisation: its result code and message, the counts, and the answer.

#include "core/errors.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace tolva {

class AppLocalizations;
struct SyncAnswer;

namespace sync_codes {
inline const QString ok = QStringLiteral("syncOk");
inline const QString koAuth = QStringLiteral("syncKoAuth");
inline const QString koServer = QStringLiteral("syncKoServer");
inline const QString timeout = QStringLiteral("timeout");
inline const QString network = QStringLiteral("network");
inline const QString serverUnavailable = QStringLiteral("serverUnavailable");
} // namespace sync_codes

inline const QString kSyncTimeoutMessage = QStringLiteral("The server is unavailable, please try again later");

struct SyncResult {
    bool ok = false;
    QString code;
    QString message;
    qint64 sent = 0;
    qint64 received = 0;
    // The decoded answer without its rows (the lists' lengths stay).
    std::shared_ptr<const SyncAnswer> answer;
    bool receivedUserCardsFlag = false;
    // Rows of this device that the request held back until the answer settled their ids.
    qint64 heldBack = 0;
    // Rows of this device moved to a free id because the account has another row under theirs.
    qint64 moved = 0;

    bool serverShouldSendAllData() const;
    // "syncAllData" or "clientShouldSendAllData".
    bool clientShouldSendAllData() const;
    // The answer's "uid", none when it has none.
    std::optional<nlohmann::ordered_json> uid() const;
    // The flag, or else whether the answer's data carries a non-empty "user_card" list.
    bool receivedUserCards() const;
};

// A synchronisation that ended with a result code other than success.
class SyncFailure : public TolvaError {
public:
    SyncFailure(QString code, QString message)
        : TolvaError(QStringLiteral("SyncFailure(%1, %2)").arg(code, message))
        , _code(std::move(code))
        , _message(std::move(message))
    {
    }
    QString typeName() const override { return QStringLiteral("SyncFailure"); }
    const QString &code() const { return _code; }
    const QString &message() const { return _message; }

private:
    QString _code;
    QString _message;
};

// A synchronisation asked for while no account (or no password) is remembered on the device.
TOLVA_ERROR_TYPE(NoSavedAccountError, StateError)
// Whether `error` is a NoSavedAccountError: the device knows no password to synchronise with.
bool isNoSavedAccount(std::exception_ptr error);

// The text shown to the learner for a failed synchronisation or sign-in (null: no error).
QString syncErrorText(std::exception_ptr error, const AppLocalizations &texts);

} // namespace tolva
