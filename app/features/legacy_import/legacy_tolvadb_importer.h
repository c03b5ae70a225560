#pragma once

// Carrying the previous application's per-course databases into a course database: telling
// whether an old file was ever synchronised, copying its learner tables with a report, and
// turning the learner's own cards into card rows.

#include "features/course_database/app_database.h"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tolva {

// What an old file says about synchronisation. A date without value: never synchronised.
struct LegacySyncDate {
    std::optional<double> lastSync;
};
// A synchronisation was requested and never completed.
struct LegacySyncPending {};
// The file could not be attached or read.
struct LegacySyncUnreadable {};
using LegacySyncProbe = std::variant<LegacySyncDate, LegacySyncPending, LegacySyncUnreadable>;

struct LegacyImportReport {
    // Maps in the order their keys were met.
    std::vector<std::pair<QString, int>> copiedRows;
    std::vector<std::pair<QString, int>> skippedRows;
    std::vector<std::pair<QString, int>> normalisedValues;
    std::vector<std::pair<QString, int>> missingColumns;

    bool didImport() const { return !copiedRows.empty(); }
    int rowsSkipped() const;
    QString text() const;
    // {key: value, ...}
    static QString mapText(const std::vector<std::pair<QString, int>> &map);
};

// Never throws: any failure is LegacySyncUnreadable.
QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr db, QString file);
// True when the course database holds no progress and was never synchronised.
QCoro::Task<bool> canImportInto(AppDatabasePtr db);
// `mergeIntoFilled`: a new try after an import that lost rows. A database that already holds
// progress then gets the rows it lacks (by key, or equal rows where a table has none), and
// keeps every row it has; its synchronisation state is not copied.
enum class LegacyImportMode { intoEmpty, mergeIntoFilled };

// Copies the learner tables of `file` into an empty course database in one transaction; the
// empty report when the database already holds progress (unless merging). The codes are the
// column codes of the old files ("cn", "jp"): two lower-case letters, else ArgumentError.
// Throws on failure after rolling back and detaching. In a merge the report counts the rows
// added, and as skipped the rows still missing.
QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr db, QString learning, QString file, QString translation,
                                                    LegacyImportMode mode = LegacyImportMode::intoEmpty);

// The learner's cards of a language pair (column codes) become card rows again.
QCoro::Task<void> materializeUserCards(AppDatabasePtr db, QString learning, QString translation);

} // namespace tolva
