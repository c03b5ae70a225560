/*
 * Converts a learner's privacy choice to and from a version-1 JSON record, and derives a new
 * choice with some flags changed and a fresh time.
 */
#include "features/device_settings/privacy_choice.h"

namespace tolva {

namespace {
bool flag(const nlohmann::ordered_json &json, const char *key)
{
    auto it = json.find(key);
    // A missing or non-boolean flag reads as false.
    return it != json.end() && it->is_boolean() && it->get<bool>();
}
} // namespace

nlohmann::ordered_json PrivacyChoice::toJson() const
{
    return {
        {"statistics", statistics},
        {"adMeasurement", adMeasurement},
        {"adPersonalization", adPersonalization},
        {"at", at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString()},
        {"version", 1},
    };
}

std::optional<PrivacyChoice> PrivacyChoice::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return std::nullopt;
    auto version = json.find("version");
    // Any numeric version equal to 1 is accepted, whether written as 1 or 1.0; strings and other
    // numbers are rejected.
    if (version == json.end() || !version->is_number() || version->get<double>() != 1.0)
        return std::nullopt;
    auto atIt = json.find("at");
    if (atIt == json.end())
        return std::nullopt;
    // A non-string "at" is tried as its JSON text; only a readable ISO date, with or without
    // milliseconds, is kept.
    const QString atText = atIt->is_string() ? QString::fromStdString(atIt->get<std::string>())
                                             : QString::fromStdString(atIt->dump());
    const QDateTime at = QDateTime::fromString(atText, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return PrivacyChoice{flag(json, "statistics"), flag(json, "adMeasurement"), flag(json, "adPersonalization"), at};
}

PrivacyChoice PrivacyChoice::copyWith(std::optional<bool> s, std::optional<bool> m, std::optional<bool> p,
                                      const QDateTime &now) const
{
    // An absent option keeps the current flag and the time always becomes now; for example,
    // copyWith(true, none, none, t) changes only statistics and sets at to t.
    return PrivacyChoice{s.value_or(statistics), m.value_or(adMeasurement), p.value_or(adPersonalization), now};
}

} // namespace tolva
