#pragma once

// What one synchronisation exchange carries: the JSON encoding of the request and of its rows,
// the information record about learner, course, application and device, the installation id,
// the decoding of the answer and the reading of its members, and the text forms of keys and
// values. Every conversion between the wire and the database lives here.

#include "features/product/app_config.h"
#include "features/product/course.h"
#include "core/database/sql_value.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolva {

class SqlDatabase;

// The exchange's address: the synchronisation server of AppConfig with this path. Callers read
// it through syncUrlProvider, which tests override with their local server.
inline const QString kTolvaSyncPath = QStringLiteral("/content/appsync");
extern const Provider<QUrl> syncUrlProvider;

// The synchronised tables, in the order in which they are read, sent and applied.
struct SyncTable {
    const char *name;
    const char *key;
};
inline constexpr std::array<SyncTable, 6> kSyncTables{{{"card_stat", "card_id"},
                                                        {"stat", "id"},
                                                        {"user_card", "id"},
                                                        {"user_category", "id"},
                                                        {"variable", "name"},
                                                        {"user_variable", "name"}}};

// The cleaning of the request encoder: members whose value is null, the empty text or an empty
// list are left out of objects and become null in lists (positions stay); whole finite reals
// become integers. An empty object stays.
nlohmann::ordered_json cleanSyncJson(const nlohmann::ordered_json &value);
// The cleaned value written as compact JSON (UTF-8).
std::string tolvaJsonEncode(const nlohmann::ordered_json &value);

// What the device says of itself; each fact may be unknown.
struct DeviceFacts {
    std::optional<QString> osVersion;
    std::optional<QString> model;
};
// This machine's facts: the system's product version, and the hardware model the firmware
// names (unknown when it cannot be read).
DeviceFacts readDeviceFacts();

// "Quendrel-Qt/12.1.1+36 (iOS 17.2; iPhone14,2)": the system part names the platform the
// server knows, with the version and model when they are known.
QString syncUserAgent(const AppConfig &config, const DeviceFacts &facts);

// The information record, members in the order they are sent. Optional members are left out
// when unknown; previousError is always null and so never written.
struct SyncInfo {
    QString userEmail;
    QString userLanguage;
    QString appName;
    QString userAgent;
    QString tolvaVersion;
    QString lng;
    QString deviceUuid;
    std::optional<QString> deviceVersion;
    std::optional<QString> deviceName;
    // sync_info.last_sync as read at the start of the exchange (null when there is no row).
    nlohmann::ordered_json lastSyncDate;
    qint64 nbCardKnown = 0;
    qint64 nbCardToReview = 0;
    qint64 nbUserCard = 0;

    nlohmann::ordered_json toJson() const;
    bool operator==(const SyncInfo &) const = default;
};

// The previous application's installation id, asked of the host platform: none when it has
// none; a throw is a platform failure. A null reader is a platform without that channel.
using CordovaUuidReader = std::function<QCoro::Task<std::optional<QString>>()>;

// A new installation id: "quendrel-" and two random numbers below 2^30 in lower-case hex.
QString makeInstallationId();

// The stored installation id; otherwise the previous application's, or a new one, stored
// before it is answered.
QCoro::Task<QString> readInstallationId(SqlDatabase &database, CordovaUuidReader cordova);

struct SyncInfoInput {
    QString email;
    QLocale uiLocale;
    Course course;
    AppConfig config;
    qint64 nowMs = 0;
    // Throws when the platform cannot tell; then both facts are unknown.
    std::function<DeviceFacts()> deviceFacts = readDeviceFacts;
    CordovaUuidReader cordova;
};

// The record for one database and account. lastSyncDate stays null: the engine sets it for
// each exchange.
QCoro::Task<SyncInfo> buildSyncInfo(SqlDatabase &database, SyncInfoInput input);

// A column value as the request carries it: null, integers, reals and texts as they are; a blob
// (copied as it was by the import of the previous application) as its text when it is UTF-8,
// else null.
nlohmann::ordered_json syncJsonOf(const SqlValue &value);
// A row as a request object, `names` being its column names: every column whose value is
// neither null nor the empty text, cleaned; a value that cannot be sent is left out and its
// column index given to `unsendable`, so that one such value does not stop every exchange.
nlohmann::ordered_json syncRowObject(const SqlRow &row, const std::vector<std::string> &names,
                                     const std::function<void(size_t column)> &unsendable);
// The text form of a key: integers in decimal (whole reals too, so 12.0 finds the row 12),
// texts as they are.
std::optional<QString> syncKeyText(const SqlValue &value);
std::optional<QString> syncKeyText(const nlohmann::ordered_json &value);

// A member of an object; null when it is absent or `object` is no object.
const nlohmann::ordered_json *syncMember(const nlohmann::ordered_json &object, const char *name);
// A value that counts as set: none of null, false, 0 and the empty text (the text "0" is set).
bool syncValueSet(const nlohmann::ordered_json &value);
// A consistency flag: present and set.
bool syncFlagSet(const nlohmann::ordered_json &answer, const char *member);
// An integer as is, a decimal text parsed, a real truncated; none otherwise.
std::optional<qint64> syncAnswerInt(const nlohmann::ordered_json *value);
// The plain text form of an answer value: texts as they are, integers in decimal, reals in
// their shortest form without an exponent ("0.00001"), booleans "true"/"false", lists and objects as JSON; none for null.
std::optional<QString> syncValueText(const nlohmann::ordered_json &value);

// The request address: the query replaced by "authenticationMethod" when a method is given.
QUrl syncRequestUrl(const QUrl &url, const std::optional<QString> &authenticationMethod);
// "Basic " + Base64 of the UTF-8 of "email:password".
QByteArray syncAuthorization(const QString &email, const QString &password);

} // namespace tolva
