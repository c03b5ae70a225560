#pragma once

// The courses ("apps") that a learner's account owns on the maker's synchronisation server,
// read when the learner signs in on a device.

#include "features/product/course.h"
#include "core/errors.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolva {

struct UserApp {
    // The learning language as the server writes it ("cn", "jp"); may be empty.
    QString lng;
    // The first language of the version's pair "(fr-en)".
    std::optional<QString> source;
    std::optional<QString> specialization;

    // The course of the entry; a specialisation not offered here gives the general course.
    Course course() const;
    bool operator==(const UserApp &) const = default;
};

enum class UserAppsFailureKind { http, timeout, socket, tls, unreadable, other };

class UserAppsFailure : public TolvaError {
public:
    UserAppsFailure(QString message, bool auth, UserAppsFailureKind kind, std::optional<int> status = std::nullopt,
                    std::optional<QString> bodyExcerpt = std::nullopt);
    QString typeName() const override { return QStringLiteral("UserAppsFailure"); }
    QString text() const override { return QStringLiteral("UserAppsFailure: ") + _message; }

    const QString &message() const { return _message; }
    // The server refused the credentials.
    bool auth() const { return _auth; }
    UserAppsFailureKind kind() const { return _kind; }
    std::optional<int> status() const { return _status; }
    const std::optional<QString> &bodyExcerpt() const { return _bodyExcerpt; }

private:
    QString _message;
    bool _auth;
    UserAppsFailureKind _kind;
    std::optional<int> _status;
    std::optional<QString> _bodyExcerpt;
};

// Path of the request on the synchronisation server.
inline const QString kUserAppsPath = QStringLiteral("/content/getUserAppsInfo");
inline constexpr qint64 kUserAppsTimeLimitMs = 20000;
// A learner owns a handful of courses, a few hundred bytes each: a larger answer is refused
// (unreadable) rather than read.
inline constexpr qint64 kUserAppsMaxBytes = 1024 * 1024;

// POSTs the account's credentials and reads its list. `method` is the sign-in method ("email",
// "apple", another outside provider) or none; `server` the server's address (the production
// one when empty). Throws UserAppsFailure only.
QCoro::Task<QList<UserApp>> fetchUserApps(std::optional<QString> method, QString email, QString password,
                                          QString server = {});

// One entry per object of the "apps" array; an answer of another shape is an empty list.
// Text that is not JSON throws FormatError.
QList<UserApp> parseUserApps(const QString &body);

// The start of an error page for a report: none when it holds a secret; tags, e-mail
// addresses and runs of white space removed; at most 200 characters.
std::optional<QString> diagnosticBodyStart(const QString &body, const QString &email, const QStringList &secrets);

} // namespace tolva
