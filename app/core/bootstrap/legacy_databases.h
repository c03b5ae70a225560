#pragma once

// What the boot needs of the previous application's databases: finding them, telling whether
// one was synchronised, importing one, and turning the learner's own cards into card rows.
// Finding, probing and importing the old files come with their own importer; until it exists
// the application's implementation finds no previous file.

#include "core/course.h"
#include "core/database/app_database.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace tolva {

struct LegacySyncDate {
    std::optional<double> lastSync;
};
struct LegacySyncPending {};
struct LegacySyncUnreadable {};
using LegacySyncProbe = std::variant<LegacySyncDate, LegacySyncPending, LegacySyncUnreadable>;

struct LegacyImportReport {
    std::vector<std::pair<QString, int>> copiedRows;
    std::vector<std::pair<QString, int>> skippedRows;
    std::vector<std::pair<QString, int>> normalisedValues;
    std::vector<std::pair<QString, int>> missingColumns;

    bool didImport() const { return !copiedRows.empty(); }
    int rowsSkipped() const;
    QString text() const;
    static QString mapText(const std::vector<std::pair<QString, int>> &map);
};

class LegacyDatabases {
public:
    virtual ~LegacyDatabases() = default;
    // Paths of the course's old files that exist, newest first.
    virtual QStringList findLegacyTolvaDbs(const Course &course) = 0;
    virtual QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr db, QString file) = 0;
    virtual QCoro::Task<bool> canImportInto(AppDatabasePtr db) = 0;
    virtual QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr db, QString learning, QString file,
                                                                QString translation) = 0;

    static LegacyDatabases &application();
    static void setApplication(std::shared_ptr<LegacyDatabases> impl);
};

// The learner's cards of a language pair (column codes) become card rows again.
QCoro::Task<void> materializeUserCards(AppDatabasePtr db, QString learning, QString translation);

// Decodes the percent-encoding of old learner texts; texts that are not validly encoded stay.
QString cleanLegacyCardField(const QString &text);

} // namespace tolva
