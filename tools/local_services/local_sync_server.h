#pragma once

// A synchronisation server on 127.0.0.1 (QtHttpServer), for tests and the trial services. It keeps the rows of the
// six synchronised tables per account, answers an exchange with the rows changed since the
// client's last date that the client did not just send, and checks every request's format
// (headers, member order, cleaned values): a request that breaks it gets 400 and the fault is
// kept in problems(). Switches script the next answers: refusals, statuses, raw bodies,
// consistency flags, extra rows, a missing date, and holding an answer until release().

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolva::services {

class LocalSyncServer : public QObject {
    Q_OBJECT
public:
    // How the next answer departs from the normal one.
    struct Script {
        std::optional<int> status;            // this status with a plain-text body; nothing stored
        std::optional<QByteArray> rawBody;    // this body (status 200 unless given); nothing stored
        std::optional<QString> refusal;       // {"result": "ERROR", "message": ...}; nothing stored
        nlohmann::ordered_json extraMembers;  // merged into the answer (consistency flags, ...)
        nlohmann::ordered_json extraRows;     // {"table": [rows]} appended to the answer's data
        bool omitSyncDate = false;
        bool hold = false;                    // answer only at release()
    };

    struct Exchange {
        QByteArray target;                    // path and query
        nlohmann::ordered_json request;       // decoded body (null when it is not JSON)
        nlohmann::ordered_json answer;        // null when the answer was not JSON
        int status = 0;
    };

    explicit LocalSyncServer(QObject *parent = nullptr);
    ~LocalSyncServer() override;

    // On a free port, or on `port` when given.
    bool listen(quint16 port = 0);
    QUrl url() const; // http://127.0.0.1:<port>/content/appsync

    void addAccount(const QString &email, const QString &password, const QString &uid);
    // The account's courses, answered at /content/getUserAppsInfo ({"apps": apps}). Every
    // accepted exchange adds its course to the list (or brings its entry up to date).
    void setUserApps(const QString &email, nlohmann::ordered_json apps);
    int userAppsRequests() const { return _userAppsRequests; }
    // The next course-list request is answered with this status and a short error page.
    void failNextUserApps(int status) { _userAppsStatus = status; }
    // Rows are kept per course: the course code of the request's application name
    // ("tolva_fr_en" and "tolva_en" are both the course "en"), as the exchange's course.
    static QString courseOf(const nlohmann::ordered_json &info);
    // A row that another device synchronised: it comes to the next exchange of this account on
    // that course.
    void putRow(const QString &email, const QString &table, nlohmann::ordered_json row, const QString &course = QStringLiteral("en"));
    // The account's rows of a table on a course, keyed by the key column's text.
    std::map<QString, nlohmann::ordered_json> rows(const QString &email, const QString &table,
                                                   const QString &course = QStringLiteral("en")) const;

    // The account calls (creation, existence, password reset, outside identities) and the
    // newsletter, on the same server: their paths are under /account/.
    struct AccountCall {
        QString path;
        std::vector<std::pair<QString, QString>> form; // in the order sent
        QString query;
    };
    const std::vector<AccountCall> &accountCalls() const { return _accountCalls; }
    int accountCallCount(const QString &path) const;
    // The next creation is answered with this status (and creates nothing).
    void refuseNextCreation(int status) { _creationStatus = status; }
    // The next newsletter subscription is answered with this status.
    void answerNextSubscription(int status) { _subscriptionStatus = status; }
    // Outside identity token -> the account it is bound to; unknown tokens create one.
    void bindIdentity(const QString &token, const QString &email, const QString &password);
    // Returns the base address (scheme, host, port) of the server.
    QString baseUrl() const;

    void queue(Script script) { _scripts.push_back(std::move(script)); }
    // While set, every exchange is answered 503 and changes nothing (a server out of reach).
    void setUnreachable(bool unreachable) { _unreachable = unreachable; }
    // Sends the held answer (to nobody when the client has given up).
    void release();
    bool holding() const { return bool(_held); }

    // What the server knows of its accounts (passwords, courses, rows), to keep it between runs.
    nlohmann::ordered_json accountsState() const;
    void restoreAccounts(const nlohmann::ordered_json &state);
    // Moves the server's clock (row versions and synchronisation dates, in ms) to at least `ms`.
    void advanceClockTo(qint64 ms) { _clock = std::max(_clock, ms); }
    // The clock then follows this time (in ms) and never goes back; without one it only counts
    // exchanges from a fixed start.
    void setWallClock(std::function<qint64()> now) { _wallClock = std::move(now); }
    // Requests to paths that no route takes (404 when unset).
    void setFallback(std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)> fallback);

    const std::vector<Exchange> &exchanges() const { return _exchanges; }
    const QStringList &problems() const { return _problems; }

signals:
    void requestReceived();
    // An account was created or its rows changed.
    void accountsChanged();

private:
    struct Account {
        // The password is kept as a salted digest only (the accounts may be written to disk).
        QByteArray salt;
        QByteArray digest;
        QString uid;
        bool hasPassword() const { return !digest.isEmpty(); }
        bool accepts(const QString &password) const;
        // course -> table -> key text -> (row, version)
        using Tables = std::map<QString, std::map<QString, std::pair<nlohmann::ordered_json, qint64>>>;
        std::map<QString, Tables> courses;
        nlohmann::ordered_json apps = nlohmann::ordered_json::array();
    };
    struct Held {
        QHttpServerResponder responder;
        // The client may give up before release(): its connection is then closed and deleted.
        QPointer<QTcpSocket> socket;
        QByteArray body;
        int status;
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    // The held answer, or null when there is none or its client is gone.
    std::unique_ptr<Held> takeHeld();
    QStringList checkFormat(const QHttpServerRequest &request, const nlohmann::ordered_json &body, QString *email,
                            QString *password) const;
    nlohmann::ordered_json exchange(Account &account, const nlohmann::ordered_json &request, const Script &script);
    // The next version of the server's clock.
    qint64 tick(qint64 step);

    QHttpServer _server;
    quint16 _port = 0;
    std::map<QString, Account> _accounts;
    std::deque<Script> _scripts;
    std::vector<Exchange> _exchanges;
    QStringList _problems;
    std::unique_ptr<Held> _held;
    qint64 _clock = 1700000000000;
    std::function<qint64()> _wallClock;
    bool _unreachable = false;
    int _userAppsRequests = 0;
    std::vector<AccountCall> _accountCalls;
    std::optional<int> _creationStatus;
    std::optional<int> _userAppsStatus;
    std::optional<int> _subscriptionStatus;
    std::map<QString, std::pair<QString, QString>> _identities;
    int _nextUid = 500;
};

} // namespace tolva::services
