/*
 * Converts between database values, JSON and the texts the sync exchange carries, and builds the
 * request's information record. Outgoing rows go through syncJsonOf and syncRowObject.
 * cleanSyncJson then drops empty members and turns whole reals into integers, and tolvaJsonEncode
 * writes the result. buildSyncInfo gathers device facts, language codes, the installation id and
 * card counts from the database, and readInstallationId reads or creates that id in local_param.
 * The remaining helpers read answers: members, flags, integers and the text forms of keys and
 * values, with whole reals given integer text so that keys compare alike.
 */
#include "features/sync/sync_wire.h"

#include "features/product/app_config_providers.h"
#include "features/cards/level_correction.h"
#include "core/database/sql_database.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/number_text.h"
#include "features/localization/locale_providers.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUrlQuery>

#include <cmath>

namespace tolva {

using SyncJson = nlohmann::ordered_json;

const Provider<QUrl> syncUrlProvider(QStringLiteral("syncUrlProvider"), [](Ref &ref) {
    // The address is the configured server URL with the path appended as text; watching
    // appConfigProvider recomputes it when the configuration changes.
    return QUrl(ref.watch(appConfigProvider).syncServerUrl + kTolvaSyncPath);
});

namespace {

bool isDroppedSyncValue(const SyncJson &v)
{
    // These are the values cleanSyncJson drops from objects and turns to null in lists; false, 0
    // and an empty object are not among them.
    return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()) || (v.is_array() && v.empty());
}

bool sendableSyncValue(const SqlValue &v)
{
    // Only a blob that is not valid UTF-8 is unsendable; every other type passes.
    return v.type() != SqlValue::Type::Blob || QByteArrayView(v.blob()).isValidUtf8();
}

} // namespace

SyncJson cleanSyncJson(const SyncJson &value)
{
    switch (value.type()) {
    case SyncJson::value_t::object: {
        SyncJson out = SyncJson::object();
        // Members keep their order because the JSON type is ordered; each kept member is cleaned
        // recursively.
        for (const auto &[key, member] : value.items()) {
            if (!isDroppedSyncValue(member))
                out[key] = cleanSyncJson(member);
        }
        return out;
    }
    case SyncJson::value_t::array: {
        SyncJson out = SyncJson::array();
        for (const auto &element : value)
            out.push_back(isDroppedSyncValue(element) ? SyncJson() : cleanSyncJson(element));
        return out;
    }
    case SyncJson::value_t::number_float: {
        // The bounds keep the cast to qint64 defined: -2^63 is included and 2^63 excluded. NaN,
        // infinities and fractions such as 2.5 stay reals.
        const double d = value.get<double>();
        // Whole reals within the 64-bit range are written as integers (2.0 as 2).
        if (std::isfinite(d) && d == std::trunc(d) && d >= -0x1p63 && d < 0x1p63)
            return SyncJson(qint64(d));
        return value;
    }
    default:
        return value;
    }
}

std::string tolvaJsonEncode(const SyncJson &value)
{
    // Cleaning happens here, so callers may pass uncleaned values.
    return cleanSyncJson(value).dump();
}

DeviceFacts readDeviceFacts()
{
    DeviceFacts facts;
    const QString version = QSysInfo::productVersion();
    // QSysInfo reports "unknown" when it cannot tell, and that is treated as no version.
    if (!version.isEmpty() && version != QLatin1String("unknown"))
        facts.osVersion = version;
    QFile model(QStringLiteral("/sys/class/dmi/id/product_name"));
    // A file that is missing, unreadable or only whitespace leaves the model unknown.
    if (model.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(model.readAll()).trimmed();
        if (!name.isEmpty())
            facts.model = name;
    }
    return facts;
}

QString syncUserAgent(const AppConfig &config, const DeviceFacts &facts)
{
    QString system = QStringLiteral("iOS");
    // Each fact is added only when known; for example version 17.2 with no model gives the system
    // part "iOS 17.2".
    if (facts.osVersion)
        system += QLatin1Char(' ') + *facts.osVersion;
    if (facts.model)
        system += QStringLiteral("; ") + *facts.model;
    return QStringLiteral("Quendrel-Qt/") + config.version + QLatin1Char('+') + QString::number(config.buildNumber) +
           QStringLiteral(" (") + system + QLatin1Char(')');
}

SyncJson SyncInfo::toJson() const
{
    // Members are inserted in sending order, which the ordered JSON keeps. Unknown device version
    // and name are stored as null here. They, and previousError, are left out only when the record
    // is encoded through tolvaJsonEncode, whose cleaning drops null members.
    SyncJson j = SyncJson::object();
    j["userEmail"] = userEmail.toStdString();
    j["userLanguage"] = userLanguage.toStdString();
    j["appName"] = appName.toStdString();
    j["userAgent"] = userAgent.toStdString();
    j["tolva_version"] = tolvaVersion.toStdString();
    j["lng"] = lng.toStdString();
    j["isLite"] = true;
    j["build_number"] = 36;
    j["device_capabilities"] = SyncJson::array({"FAVOURITE_CARDS"});
    j["device_uuid"] = deviceUuid.toStdString();
    j["device_platform"] = "iOS";
    j["device_version"] = deviceVersion ? SyncJson(deviceVersion->toStdString()) : SyncJson();
    j["device_name"] = deviceName ? SyncJson(deviceName->toStdString()) : SyncJson();
    j["lastSyncDate"] = lastSyncDate;
    j["nbCardKnown"] = nbCardKnown;
    j["nbCardToReview"] = nbCardToReview;
    j["nbUserCard"] = nbUserCard;
    j["previousError"] = nullptr;
    return j;
}

QString makeInstallationId()
{
    auto *random = QRandomGenerator::system();
    // Each number is below 2^30 and written in unpadded hex, so ids vary in length.
    return QStringLiteral("quendrel-") + QString::number(random->bounded(1u << 30), 16) + QLatin1Char('-') +
           QString::number(random->bounded(1u << 30), 16);
}

QCoro::Task<QString> readInstallationId(SqlDatabase &database, CordovaUuidReader cordova)
{
    // Only the first matching row is looked at.
    const SqlRows rows = co_await database.customSelect(QStringLiteral("SELECT value FROM local_param WHERE name = 'device_uuid'"));
    if (!rows.empty()) {
        // A NULL or empty value is no id: it is replaced below.
        if (auto value = rows.front().optText(QStringLiteral("value")); value && !value->isEmpty())
            co_return *value;
    }
    std::optional<QString> id;
    // A reader that throws is logged and treated like one that returned nothing. An empty returned
    // id is discarded too, so both fall back to a new id.
    if (cordova) {
        std::exception_ptr failure;
        try {
            id = co_await cordova();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            logWarn(QStringLiteral("sync"), QStringLiteral("CDVUUID illisible: ") + describeError(failure).text);
            id.reset();
        }
        if (id && id->isEmpty())
            id.reset();
    }
    const QString chosen = id ? *id : makeInstallationId();
    // The id is stored before it is returned, so the next call reads it instead of drawing a new
    // one.
    co_await database.customStatement(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES ('device_uuid', ?)"), chosen);
    co_return chosen;
}

namespace {
QCoro::Task<qint64> syncCount(SqlDatabase &database, QString sql, SqlArgs args)
{
    const SqlRows rows = co_await database.customSelect(std::move(sql), std::move(args));
    // No row, or a first column with no integer value, counts as 0.
    co_return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}
} // namespace

QCoro::Task<SyncInfo> buildSyncInfo(SqlDatabase &database, SyncInfoInput input)
{
    DeviceFacts facts;
    // A throwing facts reader is logged and leaves both facts unknown; building the record carries
    // on.
    try {
        if (input.deviceFacts)
            facts = input.deviceFacts();
    } catch (...) {
        logWarn(QStringLiteral("sync"), QStringLiteral("device info indisponible: ") + describeError(std::current_exception()).text);
        facts = {};
    }
    SyncInfo info;
    // The UI language code serves as userLanguage and also selects the app name and version texts.
    const QString ui = uiLanguageCode(input.uiLocale);
    info.userEmail = input.email;
    info.userLanguage = ui;
    info.appName = input.config.syncAppName(input.course, true, ui);
    info.userAgent = syncUserAgent(input.config, facts);
    info.tolvaVersion = input.config.syncTolvaVersion(input.course, ui);
    info.lng = contentLanguageCode(input.course.language);
    info.deviceUuid = co_await readInstallationId(database, input.cordova);
    info.deviceVersion = facts.osVersion;
    info.deviceName = facts.model;
    info.nbCardKnown = co_await syncCount(database, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE ") + learntCardSql(), {});
    // Due times are compared in seconds, so nowMs is divided by 1000: 1500 becomes 1.5. Only rows
    // with tState 0 or more count.
    info.nbCardToReview = co_await syncCount(database,
                                             QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE card_stat.tState >= 0 AND card_stat.due < ?"),
                                             {double(input.nowMs) / 1000.0});
    info.nbUserCard = co_await syncCount(database, QStringLiteral("SELECT COUNT(*) FROM user_card"), {}) - 1;
    co_return info;
}

SyncJson syncJsonOf(const SqlValue &v)
{
    switch (v.type()) {
    case SqlValue::Type::Null:
        return nullptr;
    case SqlValue::Type::Integer:
        return v.integer();
    case SqlValue::Type::Real:
        return v.real();
    case SqlValue::Type::Text:
        return v.text().toStdString();
    case SqlValue::Type::Blob:
        // A blob that is not UTF-8 maps to null; syncRowObject filters such values out before
        // calling here.
        if (!QByteArrayView(v.blob()).isValidUtf8())
            return nullptr;
        return v.blob().toStdString();
    }
    return nullptr;
}

SyncJson syncRowObject(const SqlRow &row, const std::vector<std::string> &names, const std::function<void(size_t column)> &unsendable)
{
    SyncJson object = SyncJson::object();
    const auto &values = row.values();
    // `names` must have at least as many entries as the row has values, since column c is named by
    // names[c]. Unsendable columns are reported and skipped, while null and empty-text values are
    // skipped silently.
    for (size_t c = 0; c < values.size(); ++c) {
        if (!sendableSyncValue(values[c])) {
            unsendable(c);
            continue;
        }
        SyncJson v = syncJsonOf(values[c]);
        if (!v.is_null() && !(v.is_string() && v.get_ref<const std::string &>().empty()))
            object[names[c]] = cleanSyncJson(v);
    }
    return object;
}

std::optional<QString> syncKeyText(const SqlValue &v)
{
    // Whole finite reals below 2^63 in magnitude become decimal integers (12.0 gives "12"); other
    // reals such as 12.5 use plainRealText, and every other type uses toOptionalText.
    if (v.isReal() && std::isfinite(v.real()) && v.real() == std::trunc(v.real()) && std::abs(v.real()) < 0x1p63)
        return QString::number(qint64(v.real()));
    if (v.isReal())
        return plainRealText(v.real());
    return v.toOptionalText();
}

std::optional<QString> syncKeyText(const SyncJson &v)
{
    // Only float numbers are converted here; integers, texts and every other type take
    // syncValueText's forms.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 0x1p63)
            return QString::number(qint64(d));
    }
    return syncValueText(v);
}

const SyncJson *syncMember(const SyncJson &object, const char *name)
{
    // Values that are not objects, arrays included, have no members.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool syncValueSet(const SyncJson &v)
{
    // Numbers are compared as doubles, so 0, 0.0 and -0.0 are unset and 0.5 is set; arrays and
    // objects count as set even when empty.
    if (v.is_null() || (v.is_boolean() && !v.get<bool>()))
        return false;
    if (v.is_number())
        return v.get<double>() != 0.0;
    if (v.is_string())
        return !v.get_ref<const std::string &>().empty();
    return true;
}

bool syncFlagSet(const SyncJson &answer, const char *member)
{
    const SyncJson *found = syncMember(answer, member);
    return found && syncValueSet(*found);
}

std::optional<qint64> syncAnswerInt(const SyncJson *value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case SyncJson::value_t::number_integer:
        return value->get<qint64>();
    case SyncJson::value_t::number_unsigned: {
        const quint64 n = value->get<quint64>();
        // Unsigned values above the qint64 maximum give none.
        if (n > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case SyncJson::value_t::number_float: {
        const double d = value->get<double>();
        // The negated range test also rejects NaN. Values in range are truncated toward zero, so
        // -2.7 gives -2.
        if (!(d >= -0x1p63 && d < 0x1p63))
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    case SyncJson::value_t::string:
        return parseIntegerText(std::string_view(value->get_ref<const std::string &>()));
    default:
        return std::nullopt;
    }
}

std::optional<QString> syncValueText(const SyncJson &value)
{
    switch (value.type()) {
    case SyncJson::value_t::null:
        return std::nullopt;
    case SyncJson::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case SyncJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case SyncJson::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case SyncJson::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case SyncJson::value_t::number_float:
        return plainRealText(value.get<double>());
    default:
        // Arrays, objects and any remaining type are written as compact JSON.
        return QString::fromStdString(value.dump());
    }
}

QUrl syncRequestUrl(const QUrl &url, const std::optional<QString> &authenticationMethod)
{
    // Without a method the URL is returned as it is. With one, the whole query is replaced by that
    // single item, so any query already on the URL is dropped.
    if (!authenticationMethod)
        return url;
    QUrl out = url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("authenticationMethod"), *authenticationMethod);
    out.setQuery(query);
    return out;
}

QByteArray syncAuthorization(const QString &email, const QString &password)
{
    // Email and password are joined by a colon, encoded as UTF-8 and then in Base64.
    return QByteArrayLiteral("Basic ") + (email + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace tolva
