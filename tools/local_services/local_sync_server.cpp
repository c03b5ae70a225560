/*
 * Runs a local HTTP server that answers a course app's sync, account and app-list requests and
 * keeps accounts in memory. Each /content/appsync request goes through handle, which takes the
 * next queued Script, runs checkFormat, then checks the Basic credentials. It then either returns
 * a scripted failure or calls exchange, which merges the sent rows into the account's per-course
 * tables and returns the rows versioned after the client's lastSyncDate. Every stored row and
 * syncDate gets its version from tick, so versions keep rising. accountsState and restoreAccounts
 * carry accounts, clock and next uid across runs. A held answer is only sent by release.
 */
#include "local_services/local_sync_server.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace tolva::services {

using ServerJson = nlohmann::ordered_json;

namespace {

// Each pair is a table name and its key column. The order here is also the order that request
// tables must follow and the order in which exchange builds the answer. putRow ignores any other
// table name.
const char *const kServerTables[][2] = {{"card_stat", "card_id"}, {"stat", "id"},       {"user_card", "id"},
                                        {"user_category", "id"},  {"variable", "name"}, {"user_variable", "name"}};

// The order that info members must follow. A member missing from this list fails followsOrder
// wherever it appears.
const QStringList kInfoOrder = {"userEmail",   "userLanguage",   "appName",        "userAgent",
                                "tolva_version", "lng",          "isLite",         "build_number",
                                "device_capabilities", "device_uuid", "device_platform", "device_version",
                                "device_name", "lastSyncDate",   "nbCardKnown",    "nbCardToReview",
                                "nbUserCard",  "previousError"};
// Members that info must always carry. lastSyncDate, device_version, device_name and previousError
// may be left out.
const QStringList kInfoRequired = {"userEmail",     "userLanguage", "appName",      "userAgent",       "tolva_version",
                                   "lng",           "isLite",       "build_number", "device_capabilities",
                                   "device_uuid",   "device_platform", "nbCardKnown", "nbCardToReview", "nbUserCard"};

// Gives the text under which a row is stored: a string as it is, an integer in decimal (42 gives
// "42"), and anything else as its JSON text.
QString serverKeyText(const ServerJson &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString::fromStdString(v.dump());
}

// Names in `keys` follow `order` and are known to it.
bool followsOrder(const QStringList &keys, const QStringList &order)
{
    // Indexes must rise strictly. With at starting at -1, an unknown name (index -1) fails even in
    // first place, and so does a repeated name. Example: userEmail then appName gives 0 then 2 and
    // passes; appName then userEmail gives 2 then 0 and fails.
    qsizetype at = -1;
    for (const auto &k : keys) {
        const qsizetype i = order.indexOf(k);
        if (i <= at)
            return false;
        at = i;
    }
    return true;
}

// The encoder's rules: no null, empty text or empty list member; no whole real.
void checkClean(const ServerJson &v, const QString &where, QStringList &problems)
{
    // Recurses with a growing path, such as "info.device_capabilities" or "data.stat[].value", so
    // each problem names where it was found.
    if (v.is_object()) {
        for (const auto &[k, m] : v.items()) {
            // The offending member is still recursed into, so a bad member inside it is reported
            // too.
            if (m.is_null() || (m.is_string() && m.get<std::string>().empty()) || (m.is_array() && m.empty()))
                problems << where + "." + QString::fromStdString(k) + " should have been left out";
            checkClean(m, where + "." + QString::fromStdString(k), problems);
        }
    } else if (v.is_array()) {
        for (const auto &e : v)
            checkClean(e, where + "[]", problems);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // Only values stored as reals are checked: 3.0 is reported and 3.5 is not. An integer
        // written as 3 is not a real and passes. Infinities and NaN are skipped.
        if (std::isfinite(d) && d == std::trunc(d))
            problems << where + " is a whole real written as a real";
    }
}

QByteArray passwordDigest(const QByteArray &salt, const QString &password)
{
    // Gives the lowercase hex of SHA-256 over salt, ':' and the UTF-8 password: 64 characters.
    return QCryptographicHash::hash(salt + ':' + password.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

bool LocalSyncServer::Account::accepts(const QString &password) const
{
    // An account made without a password has an empty digest and accepts no password, not even an
    // empty one.
    return hasPassword() && passwordDigest(salt, password) == digest;
}

LocalSyncServer::LocalSyncServer(QObject *parent)
    : QObject(parent)
{
    // Every sync request, whatever its method, goes to handle, which checks the method itself.
    _server.route("/content/appsync", [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    _server.route("/content/getUserAppsInfo", [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        ++_userAppsRequests;
        // The one-shot status is cleared as it is read, so only the next request gets it, with an
        // HTML body, before any credential check.
        if (const auto status = std::exchange(_userAppsStatus, std::nullopt)) {
            responder.write("<html>busy</html>", "text/html", QHttpServerResponder::StatusCode(*status));
            return;
        }
        const QByteArray auth = request.value("authorization");
        // mid(6) skips "Basic ". A header without that prefix leaves pair empty, so colon is -1
        // and the request gets 401.
        const auto decoded = QByteArray::fromBase64Encoding(auth.mid(6), QByteArray::AbortOnBase64DecodingErrors);
        const QString pair = decoded && auth.startsWith("Basic ") ? QString::fromUtf8(*decoded) : QString();
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        const auto a = _accounts.find(pair.left(colon));
        if (colon < 0 || a == _accounts.end() || !a->second.accepts(pair.mid(colon + 1))) {
            responder.write("Unauthorized", "text/plain", QHttpServerResponder::StatusCode::Unauthorized);
            return;
        }
        // Answers {"apps": ...} with the account's apps as stored by setUserApps or by exchange.
        const ServerJson body = {{"apps", a->second.apps}};
        responder.write(QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json"}},
                        QHttpServerResponder::StatusCode::Ok);
    });
    _server.route("/account/<arg>", [this](const QString &name, const QHttpServerRequest &request,
                                           QHttpServerResponder &&responder) {
        AccountCall call;
        call.path = QStringLiteral("/account/") + name;
        call.query = request.url().query(QUrl::FullyDecoded);
        // '+' is turned into a space before the form is parsed, because QUrlQuery does not read
        // '+' as a space. Doing it before decoding keeps an encoded %2B as a plus.
        QByteArray plus = request.body();
        plus.replace('+', ' ');
        for (const auto &[k, v] : QUrlQuery(QString::fromUtf8(plus)).queryItems(QUrl::FullyDecoded))
            call.form.emplace_back(k, v);
        // The call is recorded before any answer, so refused and unknown calls are counted by
        // accountCallCount too.
        _accountCalls.push_back(call);
        // Gives the first form value under key, or an empty string when the key is absent.
        const auto field = [&call](const char *key) {
            for (const auto &[k, v] : call.form) {
                if (k == QLatin1String(key))
                    return v;
            }
            return QString();
        };
        const auto answer = [&responder](int status, const QByteArray &body) {
            responder.write(body, "text/plain", QHttpServerResponder::StatusCode(status));
        };
        // The one-shot creation status refuses before any check. An e-mail stored only without a
        // password, as after setUserApps or putRow, is taken over rather than refused; its apps
        // and course rows stay. The answer is "OK:" followed by the new uid.
        if (name == u"createAccount") {
            if (const auto status = std::exchange(_creationStatus, std::nullopt))
                return answer(*status, "refused");
            const QString email = field("account");
            if (_accounts.count(email) && _accounts[email].hasPassword())
                return answer(400, "exists");
            const QString uid = QString::number(_nextUid++);
            addAccount(email, field("password"), uid);
            return answer(200, "OK:" + uid.toUtf8());
        }
        if (name == u"accountExists") {
            // Reads the account from the URL query, not from the form, and answers the texts
            // exactly as written, with status 200 in both cases.
            const QString email = QUrlQuery(request.url()).queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
            const bool exists = _accounts.count(email) && _accounts[email].hasPassword();
            return answer(200, exists ? " yes\n" : "NO");
        }
        if (name == u"requestResetPassword")
            return answer(200, "");
        // A token seen for the first time makes an account with a generated password. Later calls
        // with the same token answer the same pair with newAccount "false". A token bound by
        // bindIdentity never creates an account.
        if (name == u"setupThirdPartyAccount") {
            const QString token = field("token");
            bool created = false;
            if (!_identities.count(token)) {
                // The configuration's placeholder says that the identity gave no e-mail.
                const QString sent = QUrlQuery(request.url()).queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
                const QString email = sent.startsWith(QLatin1String("no-email@")) ? QStringLiteral("id-%1@identity.test").arg(_nextUid) : sent;
                const QString password = QStringLiteral("gen-%1").arg(_nextUid);
                addAccount(email, password, QString::number(_nextUid++));
                _identities[token] = {email, password};
                created = true;
            }
            const auto &[email, password] = _identities[token];
            // newAccount is sent as the text "true" or "false", not as a JSON boolean.
            const ServerJson body = {{"result", "OK"},
                                     {"generatedPassword", password.toStdString()},
                                     {"email", email.toStdString()},
                                     {"newAccount", created ? "true" : "false"}};
            return answer(200, QByteArray::fromStdString(body.dump()));
        }
        if (name == u"subscribeNewsletter") {
            // One-shot status, as for createAccount.
            if (const auto status = std::exchange(_subscriptionStatus, std::nullopt))
                return answer(*status, "refused");
            return answer(200, "OK");
        }
        if (name == u"updateNewsletterMemberInfo")
            return answer(200, "OK");
        // Any other account path gets 404, after being recorded.
        answer(404, "unknown");
    });
}

int LocalSyncServer::accountCallCount(const QString &path) const
{
    // Compares whole paths such as "/account/createAccount". The query is kept apart, so it never
    // affects the count.
    return int(std::count_if(_accountCalls.begin(), _accountCalls.end(), [&](const AccountCall &c) { return c.path == path; }));
}

void LocalSyncServer::bindIdentity(const QString &token, const QString &email, const QString &password)
{
    // Binds the token without creating an account, so setupThirdPartyAccount answers this pair
    // even when no account has this e-mail.
    _identities[token] = {email, password};
}

QString LocalSyncServer::baseUrl() const
{
    // The port stays 0 until listen succeeds.
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

LocalSyncServer::~LocalSyncServer()
{
    // Sends nothing: a held answer is taken and destroyed, or dropped if its client is gone.
    takeHeld();
}

std::unique_ptr<LocalSyncServer::Held> LocalSyncServer::takeHeld()
{
    // After this, _held is always empty. When the client has gone, release() leaves held null, so
    // callers get nothing to write to.
    auto held = std::move(_held);
    if (held && (!held->socket || held->socket->state() != QAbstractSocket::ConnectedState)) {
        // The client gave up: the responder must not touch the connection it was made for, not
        // even when it is destroyed. It owns nothing else, so leaving it loses only its own bytes.
        (void)held.release();
    }
    return held;
}

bool LocalSyncServer::listen(quint16 port)
{
    // QHttpServer::listen gives 0 on failure. Port 0 asks for any free port, whose number is kept
    // for baseUrl and url.
    _port = _server.listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

QUrl LocalSyncServer::url() const
{
    // The address that the sync route answers.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/content/appsync").arg(_port));
}

void LocalSyncServer::addAccount(const QString &email, const QString &password, const QString &uid)
{
    // operator[] keeps any existing apps and course rows and replaces only the credentials. An
    // empty password leaves salt and digest empty, so the account accepts nothing and counts as
    // absent for createAccount and accountExists.
    Account &a = _accounts[email];
    // The salt is a random 64-bit number in hex, new for each call.
    a.salt = password.isEmpty() ? QByteArray() : QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    a.digest = password.isEmpty() ? QByteArray() : passwordDigest(a.salt, password);
    a.uid = uid;
    emit accountsChanged();
}

void LocalSyncServer::setUserApps(const QString &email, ServerJson apps)
{
    _accounts[email].apps = std::move(apps);
    emit accountsChanged();
}

// Gives the course code. "tolva_fr_de" gives "de" and "tolva_de" gives "de". When appName does not
// match, lng is used.
QString LocalSyncServer::courseOf(const ServerJson &info)
{
    // "tolva_" + interface language + "_" + course code, or without the interface language.
    static const QRegularExpression name(QStringLiteral("^tolva_(?:[a-z]{2}_)?(.+)$"));
    const auto match = name.match(QString::fromStdString(info.value("appName", std::string())));
    if (match.hasMatch())
        return match.captured(1);
    return QString::fromStdString(info.value("lng", std::string()));
}

qint64 LocalSyncServer::tick(qint64 step)
{
    // With a wall clock, the result is the later of the wall time and the last value plus one, so
    // it always rises. Without one, it adds step: 5000 with step 1000 gives 6000.
    _clock = _wallClock ? std::max(_clock + 1, _wallClock()) : _clock + step;
    return _clock;
}

void LocalSyncServer::putRow(const QString &email, const QString &table, ServerJson row, const QString &course)
{
    // A table not listed in kServerTables is skipped with no signal. A row without its key column
    // makes at() throw.
    for (const auto &t : kServerTables) {
        if (table == QLatin1String(t[0])) {
            const QString key = serverKeyText(row.at(t[1]));
            // The version comes from tick, so the row is newer than any syncDate already given and
            // is returned by the next exchange.
            _accounts[email].courses[course][table][key] = {std::move(row), tick(1000)};
            emit accountsChanged();
            return;
        }
    }
}

// Gives row copies without versions, keyed by key text. It is empty when the account, the course
// or the table is missing.
std::map<QString, ServerJson> LocalSyncServer::rows(const QString &email, const QString &table, const QString &course) const
{
    std::map<QString, ServerJson> out;
    const auto a = _accounts.find(email);
    if (a == _accounts.end())
        return out;
    const auto c = a->second.courses.find(course);
    if (c == a->second.courses.end())
        return out;
    const auto t = c->second.find(table);
    if (t == c->second.end())
        return out;
    for (const auto &[key, entry] : t->second)
        out[key] = entry.first;
    return out;
}

// Collects every problem it can instead of stopping at the first. It returns early only when body
// or data is not an object. The e-mail and password are written only when a Basic header is
// present.
QStringList LocalSyncServer::checkFormat(const QHttpServerRequest &request, const ServerJson &body, QString *email,
                                         QString *password) const
{
    QStringList problems;
    if (request.method() != QHttpServerRequest::Method::Post)
        problems << QStringLiteral("not a POST");
    // The whole header must match exactly, charset included.
    if (request.value("Content-Type") != "application/json; charset=utf-8")
        problems << QStringLiteral("content type ") + QString::fromUtf8(request.value("Content-Type"));
    const QByteArray auth = request.value("authorization");
    if (!auth.startsWith("Basic ")) {
        problems << QStringLiteral("no Basic authorization");
    } else {
        const auto decoded = QByteArray::fromBase64Encoding(auth.mid(6), QByteArray::AbortOnBase64DecodingErrors);
        const QString pair = decoded ? QString::fromUtf8(*decoded) : QString();
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        // The e-mail and password are still set on failure. With no colon, left(-1) gives the
        // whole text and the password is empty.
        if (!decoded || colon < 0)
            problems << QStringLiteral("authorization is not Base64 of e-mail:password");
        *email = pair.left(colon);
        *password = pair.mid(colon + 1);
    }
    if (!body.is_object()) {
        problems << QStringLiteral("body is not a JSON object");
        return problems;
    }
    QStringList top;
    for (const auto &[k, v] : body.items())
        top << QString::fromStdString(k);
    // ServerJson keeps parse order, so the body must have exactly info then data, in that order.
    if (top != QStringList{"info", "data"})
        problems << QStringLiteral("body members are ") + top.join(',');
    // A missing info reads as an empty object, so each required member is then reported as
    // lacking.
    const ServerJson info = body.value("info", ServerJson::object());
    const ServerJson data = body.value("data", ServerJson());
    QStringList infoKeys;
    for (const auto &[k, v] : info.items())
        infoKeys << QString::fromStdString(k);
    if (!followsOrder(infoKeys, kInfoOrder))
        problems << QStringLiteral("info members out of order: ") + infoKeys.join(',');
    for (const auto &k : kInfoRequired) {
        if (!infoKeys.contains(k))
            problems << QStringLiteral("info lacks ") + k;
    }
    // These four members must have exactly the fixed values shown here, including the array's
    // single element.
    if (info.value("isLite", false) != true || info.value("build_number", 0) != 36 || info.value("device_platform", "") != "iOS" ||
        info.value("device_capabilities", ServerJson()) != ServerJson::array({"FAVOURITE_CARDS"}))
        problems << QStringLiteral("info constants differ");
    // The info e-mail must match the e-mail in the authorization header.
    if (QString::fromStdString(info.value("userEmail", "")) != *email)
        problems << QStringLiteral("userEmail is not the authorised account");
    checkClean(info, QStringLiteral("info"), problems);
    if (!data.is_object()) {
        problems << QStringLiteral("data is not an object");
        return problems;
    }
    QStringList tableOrder, tables;
    for (const auto &t : kServerTables)
        tableOrder << QString::fromLatin1(t[0]);
    for (const auto &[k, v] : data.items()) {
        tables << QString::fromStdString(k);
        // Each table present must be a non-empty list, because empty tables are meant to be left
        // out.
        if (!v.is_array() || v.empty())
            problems << QStringLiteral("data.") + QString::fromStdString(k) + QStringLiteral(" is not a non-empty list");
        for (const auto &row : v) {
            if (!row.is_object())
                problems << QStringLiteral("a row of ") + QString::fromStdString(k) + QStringLiteral(" is not an object");
        }
    }
    // Table names must follow kServerTables' order. An unknown table name fails here.
    if (!followsOrder(tables, tableOrder))
        problems << QStringLiteral("data tables out of order: ") + tables.join(',');
    checkClean(data, QStringLiteral("data"), problems);
    return problems;
}

ServerJson LocalSyncServer::exchange(Account &account, const ServerJson &request, const Script &script)
{
    // at() relies on checkFormat having passed, which handle ensures before calling.
    const ServerJson &info = request.at("info");
    const ServerJson &data = request.at("data");
    // Without an integer lastSyncDate, since is 0. Like 1, it then returns every stored row (see
    // the since > 1 test below).
    const qint64 since = info.contains("lastSyncDate") && info["lastSyncDate"].is_number_integer() ? info["lastSyncDate"].get<qint64>() : 0;
    // Taken once, so every row merged here and the answer share the same version.
    const qint64 syncDate = tick(1000);
    const QString course = courseOf(info);
    // The account's list of courses: this one, as this exchange names it.
    const ServerJson app = {{"lng", info.value("lng", std::string())},
                            {"version", info.value("tolva_version", std::string())},
                            {"name", info.value("appName", std::string())}};
    // The apps entry for this course is matched by the course its name and lng give. It is
    // replaced if found and appended if not.
    if (!account.apps.is_array())
        account.apps = ServerJson::array();
    auto listed = std::find_if(account.apps.begin(), account.apps.end(), [&](const ServerJson &a) {
        return a.is_object() && courseOf({{"appName", a.value("name", std::string())}, {"lng", a.value("lng", std::string())}}) == course;
    });
    if (listed == account.apps.end())
        account.apps.push_back(app);
    else
        *listed = app;
    auto &tables = account.courses[course];
    ServerJson out = ServerJson::object();
    qint64 userCards = 0;
    for (const auto &t : kServerTables) {
        const QString table = QString::fromLatin1(t[0]);
        auto &stored = tables[table];
        QSet<QString> sent;
        if (data.contains(t[0])) {
            for (const auto &row : data[t[0]]) {
                // Rows that are not objects or lack their key column are skipped without a problem
                // being reported.
                if (!row.is_object() || !row.contains(t[1]))
                    continue;
                const QString key = serverKeyText(row[t[1]]);
                sent.insert(key);
                auto &entry = stored[key];
                if (entry.first.is_null())
                    entry.first = ServerJson::object();
                // Merges member by member: members sent overwrite, and stored members that are not
                // sent keep their values.
                for (const auto &[k, v] : row.items())
                    entry.first[k] = v;
                entry.second = syncDate;
            }
        }
        ServerJson list = ServerJson::array();
        for (const auto &[key, entry] : stored) {
            // Counts stored user_card rows whose key, read as a number, is above 90000000. Keys
            // that are not numbers read as 0 and are not counted.
            if (table == QLatin1String("user_card") && key.toLongLong() > 90000000)
                ++userCards;
            // Rows the client has just sent are not echoed back. With since 5000, a row at version
            // 4000 is skipped and one at 6000 is returned.
            if (sent.contains(key) || (since > 1 && entry.second <= since))
                continue;
            list.push_back(entry.first);
        }
        // Scripted extra rows go after the stored ones and are never stored.
        if (script.extraRows.is_object() && script.extraRows.contains(t[0])) {
            for (const auto &row : script.extraRows[t[0]])
                list.push_back(row);
        }
        // Tables with nothing to send are left out, as the request encoder must do.
        if (!list.empty())
            out[t[0]] = std::move(list);
    }
    // Extra members may replace any standard member. omitSyncDate is applied last, so it wins over
    // an extra syncDate.
    ServerJson answer = {{"result", "OK"}, {"syncDate", syncDate}, {"uid", account.uid.toStdString()}, {"nbUserCard", userCards}, {"data", out}};
    if (script.extraMembers.is_object()) {
        for (const auto &[k, v] : script.extraMembers.items())
            answer[k] = v;
    }
    if (script.omitSyncDate)
        answer.erase("syncDate");
    return answer;
}

void LocalSyncServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // One script is used per sync request, first in first out. With an empty queue, the default
    // script answers normally.
    Script script;
    if (!_scripts.empty()) {
        script = std::move(_scripts.front());
        _scripts.pop_front();
    }
    Exchange ex;
    ex.target = request.url().path(QUrl::FullyEncoded).toUtf8();
    if (request.url().hasQuery())
        ex.target += "?" + request.url().query(QUrl::FullyEncoded).toUtf8();
    // Parsing does not throw. Bad JSON becomes null, which checkFormat reports as not a JSON
    // object.
    ex.request = ServerJson::parse(request.body().toStdString(), nullptr, false);
    if (ex.request.is_discarded())
        ex.request = nullptr;

    QString email, password;
    const QStringList problems = checkFormat(request, ex.request, &email, &password);
    QByteArray body;
    int status = 200;
    // Order of precedence: format, then credentials, then unreachable, then scripted status, raw
    // body and refusal. The script is used up even when an earlier case answers. Only the last
    // branch changes stored rows.
    if (!problems.isEmpty()) {
        _problems << problems;
        status = 400;
        body = "bad request";
    } else if (auto a = _accounts.find(email); a == _accounts.end() || !a->second.accepts(password)) {
        status = 401;
        body = "Unauthorized";
    } else if (_unreachable) {
        status = 503;
        body = "Service unavailable";
    } else if (script.status) {
        status = *script.status;
        // A scripted status without a raw body sends this fixed text.
        body = script.rawBody.value_or("Erreur serveur");
    } else if (script.rawBody) {
        body = *script.rawBody;
    } else if (script.refusal) {
        // A refusal answers status 200 with result "ERROR" and stores nothing.
        ex.answer = {{"result", "ERROR"}, {"message", script.refusal->toStdString()}};
        body = QByteArray::fromStdString(ex.answer.dump());
    } else {
        ex.answer = exchange(a->second, ex.request, script);
        body = QByteArray::fromStdString(ex.answer.dump());
        emit accountsChanged();
    }
    // Every request is recorded. Its answer stays null unless a refusal or an exchange made one.
    ex.status = status;
    _exchanges.push_back(std::move(ex));
    if (script.hold) {
        // The QPointer turns null when the socket is destroyed, which lets takeHeld tell that the
        // client left.
        QPointer<QTcpSocket> socket = responder.socket();
        _held.reset(new Held{std::move(responder), socket, body, status});
    } else {
        responder.write(body, {{"Content-Type", "application/json"}}, QHttpServerResponder::StatusCode(status));
    }
    // Emitted after the answer is written or held, for either outcome.
    emit requestReceived();
}

void LocalSyncServer::release()
{
    // Does nothing when nothing is held or the client of the held answer has left.
    auto held = takeHeld();
    if (!held)
        return;
    held->responder.write(held->body, {{"Content-Type", "application/json"}}, QHttpServerResponder::StatusCode(held->status));
}

void LocalSyncServer::setFallback(std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)> fallback)
{
    // Requests that match no route go to this handler.
    _server.setMissingHandler(std::move(fallback));
}

// Saves each row with its key and version, in the form restoreAccounts reads, with the clock and
// next uid.
ServerJson LocalSyncServer::accountsState() const
{
    ServerJson accounts = ServerJson::object();
    for (const auto &[email, account] : _accounts) {
        ServerJson courses = ServerJson::object();
        for (const auto &[course, tableRows] : account.courses) {
            ServerJson tables = ServerJson::object();
            for (const auto &[table, rows] : tableRows) {
                ServerJson list = ServerJson::array();
                for (const auto &[key, entry] : rows)
                    list.push_back({{"key", key.toStdString()}, {"row", entry.first}, {"version", entry.second}});
                tables[table.toStdString()] = std::move(list);
            }
            courses[course.toStdString()] = std::move(tables);
        }
        accounts[email.toStdString()] = {{"salt", account.salt.toStdString()},
                                         {"digest", account.digest.toStdString()},
                                         {"uid", account.uid.toStdString()},
                                         {"apps", account.apps},
                                         {"courses", std::move(courses)}};
    }
    return {{"clock", _clock}, {"nextUid", _nextUid}, {"accounts", std::move(accounts)}};
}

void LocalSyncServer::restoreAccounts(const ServerJson &state)
{
    if (!state.is_object())
        return;
    // Uses max so a restore never moves the clock or uid back. New versions stay above restored
    // ones and new uids stay distinct.
    _clock = std::max(_clock, state.value("clock", qint64(0)));
    _nextUid = std::max(_nextUid, state.value("nextUid", 0));
    const ServerJson accounts = state.value("accounts", ServerJson::object());
    if (!accounts.is_object())
        return;
    for (const auto &[email, saved] : accounts.items()) {
        if (!saved.is_object())
            continue;
        // Merges into any account of the same e-mail. Credentials, uid and apps are replaced,
        // while existing rows stay unless a saved row has the same key.
        Account &a = _accounts[QString::fromStdString(email)];
        a.salt = QByteArray::fromStdString(saved.value("salt", std::string()));
        a.digest = QByteArray::fromStdString(saved.value("digest", std::string()));
        a.uid = QString::fromStdString(saved.value("uid", std::string()));
        a.apps = saved.value("apps", ServerJson::array());
        ServerJson courses = saved.value("courses", ServerJson::object());
        // Kept before rows were kept per course: they were the English course's.
        if (saved.contains("tables"))
            courses["en"] = saved["tables"];
        if (!courses.is_object())
            continue;
        for (const auto &[course, tables] : courses.items()) {
            if (!tables.is_object())
                continue;
            for (const auto &[table, list] : tables.items()) {
                if (!list.is_array())
                    continue;
                for (const auto &entry : list) {
                    // An entry needs a string key and an integer version, or it is skipped. A
                    // missing row becomes an empty object.
                    if (entry.is_object() && entry.value("key", ServerJson()).is_string() && entry.value("version", ServerJson()).is_number_integer())
                        a.courses[QString::fromStdString(course)][QString::fromStdString(table)]
                                 [QString::fromStdString(entry["key"].get<std::string>())] = {entry.value("row", ServerJson::object()),
                                                                                             entry["version"].get<qint64>()};
                }
            }
        }
    }
}

} // namespace tolva::services
