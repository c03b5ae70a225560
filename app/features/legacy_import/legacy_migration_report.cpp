/*
 * Converts the migration report to and from the flat JSON parameter map that is stored between
 * attempts and sent as the event, and maps the result and item enums to their wire names.
 * toParameters always writes all six item keys as booleans and writes "tolvadb_outcome" as "none"
 * when there is no outcome. fromParameters reads that map back; it needs only a known
 * "local_storage" and an in-range integer "attempts", and reads any other missing or wrongly typed
 * entry as absent, false or 0. withTolvaDb returns a copy with the previous-database fields
 * replaced.
 */
#include "features/legacy_import/legacy_migration_report.h"

#include <limits>

namespace tolva {

namespace {
using json = nlohmann::ordered_json;

// Gives a value only when the key holds a JSON string; a number or null under the key gives none,
// not its text form.
std::optional<QString> text(const json &map, const char *key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Integers only: a real or a text does not count, nor a value that does not fit.
std::optional<int> integer(const json &map, const char *key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    // nlohmann keeps non-negative parsed integers as unsigned, so both branches are needed; e.g.
    // 3000000000 is above 2147483647 and gives none instead of wrapping to a negative int.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(v);
    }
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

// Only a JSON true counts; a missing key, the number 1 or the text "true" all read as false.
bool isTrue(const json &map, const std::string &key)
{
    auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}
} // namespace

QString legacyLocalStorageResultName(LegacyLocalStorageResult result)
{
    switch (result) {
    case LegacyLocalStorageResult::recovered:
        return QStringLiteral("recovered");
    case LegacyLocalStorageResult::absent:
        return QStringLiteral("absent");
    case LegacyLocalStorageResult::unreadable:
        return QStringLiteral("unreadable");
    case LegacyLocalStorageResult::failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the four enumerators; the empty name matches none of the
    // names that legacyLocalStorageResultFromName looks for.
    return {};
}

// Searches the four names through legacyLocalStorageResultName, so both directions use the same
// spelling; an unknown or empty name gives none.
std::optional<LegacyLocalStorageResult> legacyLocalStorageResultFromName(const QString &name)
{
    for (auto r : {LegacyLocalStorageResult::recovered, LegacyLocalStorageResult::absent,
                   LegacyLocalStorageResult::unreadable, LegacyLocalStorageResult::failed}) {
        if (legacyLocalStorageResultName(r) == name)
            return r;
    }
    return std::nullopt;
}

QString legacyRecoveredItemKey(LegacyRecoveredItem item)
{
    switch (item) {
    case LegacyRecoveredItem::account:
        return QStringLiteral("account");
    case LegacyRecoveredItem::learnedLanguage:
        return QStringLiteral("learned_language");
    case LegacyRecoveredItem::uiLanguage:
        return QStringLiteral("ui_language");
    case LegacyRecoveredItem::textSize:
        return QStringLiteral("text_size");
    case LegacyRecoveredItem::onboardingDone:
        return QStringLiteral("onboarding_done");
    case LegacyRecoveredItem::mp3Speed:
        return QStringLiteral("mp3_speed");
    }
    return {};
}

json LegacyMigrationReport::toParameters() const
{
    json p = json::object();
    p["local_storage"] = legacyLocalStorageResultName(localStorage).toStdString();
    p["attempts"] = attempts;
    if (layout)
        p["layout"] = layout->toStdString();
    // Items not recovered are written as false, so the map always carries all six boolean keys.
    for (auto item : kLegacyRecoveredItems)
        p[legacyRecoveredItemKey(item).toStdString()] = recovered.count(item) != 0;
    if (authMethod)
        p["auth_method"] = authMethod->toStdString();
    p["tolvadb_imported"] = tolvaDbImported;
    if (tolvaDbLanguage)
        p["tolvadb_language"] = tolvaDbLanguage->toStdString();
    // fromParameters turns the text "none" back into an absent outcome.
    p["tolvadb_outcome"] = tolvaDbOutcome ? tolvaDbOutcome->toStdString() : std::string("none");
    p["tolvadb_rows_skipped"] = tolvaDbRowsSkipped;
    return p;
}

std::optional<LegacyMigrationReport> LegacyMigrationReport::fromParameters(const json &raw)
{
    if (!raw.is_object())
        return std::nullopt;
    const auto resultName = text(raw, "local_storage");
    const auto result = resultName ? legacyLocalStorageResultFromName(*resultName) : std::nullopt;
    const auto attempts = integer(raw, "attempts");
    // A stored map without these two fields gives no report at all rather than one with defaults.
    if (!result || !attempts)
        return std::nullopt;

    LegacyMigrationReport r;
    r.localStorage = *result;
    r.attempts = *attempts;
    r.layout = text(raw, "layout");
    for (auto item : kLegacyRecoveredItems) {
        if (isTrue(raw, legacyRecoveredItemKey(item).toStdString()))
            r.recovered.insert(item);
    }
    r.authMethod = text(raw, "auth_method");
    r.tolvaDbImported = isTrue(raw, "tolvadb_imported");
    r.tolvaDbLanguage = text(raw, "tolvadb_language");
    r.tolvaDbOutcome = text(raw, "tolvadb_outcome");
    if (r.tolvaDbOutcome == QStringLiteral("none"))
        r.tolvaDbOutcome.reset();
    // A missing or non-integer count becomes 0 without rejecting the report.
    r.tolvaDbRowsSkipped = integer(raw, "tolvadb_rows_skipped").value_or(0);
    return r;
}

// Leaves the local-storage fields as they are and overwrites all four previous-database fields, so
// passing none clears a language or outcome set earlier.
LegacyMigrationReport LegacyMigrationReport::withTolvaDb(bool imported, std::optional<QString> language,
                                                         std::optional<QString> outcome, int rowsSkipped) const
{
    LegacyMigrationReport copy = *this;
    copy.tolvaDbImported = imported;
    copy.tolvaDbLanguage = std::move(language);
    copy.tolvaDbOutcome = std::move(outcome);
    copy.tolvaDbRowsSkipped = rowsSkipped;
    return copy;
}

} // namespace tolva
