#pragma once

// The outcome of carrying over the previous application's data: sent once as the
// "legacy_migration" event and kept in between as its parameter map.

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <set>

namespace tolva {

// The wire name of each value is its name.
enum class LegacyLocalStorageResult { recovered, absent, unreadable, failed };

QString legacyLocalStorageResultName(LegacyLocalStorageResult result);
std::optional<LegacyLocalStorageResult> legacyLocalStorageResultFromName(const QString &name);

enum class LegacyRecoveredItem { account, learnedLanguage, uiLanguage, textSize, onboardingDone, mp3Speed };

inline constexpr std::array kLegacyRecoveredItems{
    LegacyRecoveredItem::account,  LegacyRecoveredItem::learnedLanguage, LegacyRecoveredItem::uiLanguage,
    LegacyRecoveredItem::textSize, LegacyRecoveredItem::onboardingDone,  LegacyRecoveredItem::mp3Speed,
};

// Parameter key: "account", "learned_language", "ui_language", "text_size", "onboarding_done",
// "mp3_speed".
QString legacyRecoveredItemKey(LegacyRecoveredItem item);

struct LegacyMigrationReport {
    LegacyLocalStorageResult localStorage = LegacyLocalStorageResult::absent;
    int attempts = 0;
    // Which layout of the previous web storage was found.
    std::optional<QString> layout;
    std::set<LegacyRecoveredItem> recovered;
    std::optional<QString> authMethod;
    bool tolvaDbImported = false;
    std::optional<QString> tolvaDbLanguage;
    std::optional<QString> tolvaDbOutcome;
    int tolvaDbRowsSkipped = 0;

    bool operator==(const LegacyMigrationReport &) const = default;

    nlohmann::ordered_json toParameters() const;
    // None unless `raw` is a map with a known "local_storage" and an integer "attempts".
    static std::optional<LegacyMigrationReport> fromParameters(const nlohmann::ordered_json &raw);
    LegacyMigrationReport withTolvaDb(bool imported, std::optional<QString> language, std::optional<QString> outcome,
                                      int rowsSkipped) const;
};

} // namespace tolva
