#include "features/course_database/app_database.h"

#include "core/clock.h"
#include "features/course_database/card_search.h"
#include "core/database/database_errors.h"
#include "features/course_database/sync_tracking.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace tolva {

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection, std::shared_ptr<Clock> clock)
    : SqlDatabase(std::move(connection))
{
    this->connection()->installSetUp([clock](StatementExecutor &ex) {
        repairAppDatabase(ex, clock ? clock->nowMs() : Clock::instance().nowMs());
    });
}

AppDatabase::~AppDatabase() = default;

// --- Files ---------------------------------------------------------------------------------

QString databaseFileStem(const QString &code)
{
    return QStringLiteral("quendrel_") + code;
}

bool isPlainCourseCode(const QString &code)
{
    // A course code is a language code and an optional specialisation; nothing else may reach
    // a file name.
    // Anchored to the very end: "$" also matches before a final line feed ("en\n").
    static const QRegularExpression plainCode(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+(-[A-Za-z0-9_]+)?")));
    return plainCode.match(code).hasMatch();
}

QString databaseFilePath(const QString &code)
{
    if (!isPlainCourseCode(code))
        throw ArgumentError(QStringLiteral("code de cours invalide : ") + code);
    return dirs::documents() + QLatin1Char('/') + databaseFileStem(code) + QStringLiteral(".db");
}

QString setAsideDamagedDatabase(const QString &path, const QDateTime &when)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-")
                                             + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".db");
    for (int n = 2; QFile::exists(target) || QFile::exists(target + QStringLiteral("-wal")); ++n)
        target = stem + QStringLiteral("-%1.db").arg(n);
    // The companions first: a -wal left behind would be replayed into the new file.
    for (const char *companion : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(companion);
        if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(companion)))
            throw FileSystemError(QStringLiteral("base endommagée impossible à déplacer : %1").arg(from));
    }
    if (!QFile::rename(path, target))
        throw FileSystemError(QStringLiteral("base endommagée impossible à déplacer : %1 -> %2").arg(path, target));
    return target;
}

std::shared_ptr<DatabaseConnection> openAppDatabaseExecutor(const QString &code)
{
    // The path is worked out here, on the caller's thread (a bad code is refused at once);
    // the disk is touched only at the first statement.
    return DatabaseConnection::openFile(databaseFilePath(code));
}

// --- Repair --------------------------------------------------------------------------------

namespace {

bool hasColumn(StatementExecutor &ex, const QString &table, const QString &column)
{
    for (const auto &row : ex.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        if (row.optText(QStringLiteral("name")) == column)
            return true;
    }
    return false;
}

void addUserCardColumn(StatementExecutor &ex, const QString &column)
{
    const QString table = schema::userCards().name();
    try {
        if (!hasColumn(ex, table, column))
            ex.execute(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" TEXT NULL;").arg(table, column));
    } catch (...) {
        // The column may have appeared meanwhile (a duplicate-column error): fine if it is there.
        if (!hasColumn(ex, table, column))
            throw;
    }
}

void writeSeed(StatementExecutor &ex, qint64 nowMs)
{
    QSet<QString> statNames;
    for (const auto &row : ex.select(QStringLiteral("SELECT name FROM stat")))
        statNames.insert(row.textValue(QStringLiteral("name")));
    Batch batch;
    for (const char *name : {"nbCardKnown", "nbCardReviewed", "dailyAppTime", "nbCardMature"}) {
        if (statNames.contains(QLatin1String(name)))
            continue;
        StatsCompanion stat;
        stat.set(QStringLiteral("date"), double(nowMs)).set(QStringLiteral("name"), QString::fromLatin1(name)).set(QStringLiteral("value"), QStringLiteral("0"));
        batch.insert(stat);
    }
    const QString now = QString::number(nowMs);
    batch.insert(VariablesCompanion::insert(QStringLiteral("lastReviewDate"), now), InsertMode::InsertOrIgnore);
    batch.insert(VariablesCompanion::insert(QStringLiteral("nbDayRegularity"), QStringLiteral("0")), InsertMode::InsertOrIgnore);
    batch.insert(VariablesCompanion::insert(QStringLiteral("FirstRunTime"), now), InsertMode::InsertOrIgnore);
    UserCardsCompanion marker;
    marker.set(QStringLiteral("id"), kUserIdBase);
    batch.insert(marker, InsertMode::InsertOrIgnore);
    ex.atomically([&] {
        for (const auto &[sql, args] : batch.statements())
            ex.execute(sql, args);
    });
}

} // namespace

void repairAppDatabase(StatementExecutor &ex, qint64 nowMs)
{
    const qint64 version = ex.select(QStringLiteral("PRAGMA user_version")).front().intValue(QStringLiteral("user_version"));
    const bool isNew = version == 0;
    // One transaction for the whole repair: a failure leaves the file as it was, and the next
    // opening repeats the repair.
    QString repairedLine;
    ex.atomically([&] {
        // 1. Tables and indexes that are missing.
        QSet<QString> names;
        for (const auto &row : ex.select(QStringLiteral("SELECT name FROM sqlite_master")))
            names.insert(row.textValue(QStringLiteral("name")));
        QStringList created;
        for (const auto &entity : schema::allSchemaEntities()) {
            if (names.contains(entity.name))
                continue;
            ex.execute(entity.createStatement);
            created.append(entity.name);
        }
        if (!created.isEmpty() && names.contains(QStringLiteral("card")))
            repairedLine = QStringLiteral("schema repaired: (") + created.join(QStringLiteral(", ")) + QLatin1Char(')');
        // 2. Columns added by later releases.
        addUserCardColumn(ex, QStringLiteral("pl"));
        addUserCardColumn(ex, QStringLiteral("txt_pl"));
        // 3, 4. The view and the device-local settings.
        ex.execute(schema::kUnifiedCategoryViewStatement);
        ex.execute(schema::kLocalParamStatement);
        // The synchronisation date, empty until the first exchange: earlier builds made the
        // table only then, and every reader of a course never synchronised had to expect it
        // missing. Not a repair (nothing was damaged): not logged.
        ex.execute(schema::kSyncInfoStatement);
        for (const auto &sql : schema::kLearningIndexStatements)
            ex.execute(sql);
        ex.execute(schema::kPercentTextIndexStatement);
        // The search's folded copy: a file made before it lists all its cards for folding,
        // done at the first search rather than here, on the way to the first screen.
        for (const auto &sql : schema::kCardSearchStatements)
            ex.execute(sql);
        if (!names.contains(QStringLiteral("card_search")))
            ex.execute(schema::kCardSearchFillStatement);
        // 5. Seed rows.
        if (isNew || !created.isEmpty())
            writeSeed(ex, nowMs);
        // 6. Change log.
        for (const auto &sql : syncTrackingStatements())
            ex.execute(sql);
        // Written only when it differs: an opening that finds nothing to repair writes nothing
        // (no commit to wait for, and a file damaged deep inside is left as it is).
        if (version != kSchemaVersion)
            ex.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    });
    // Logging belongs to the UI thread.
    if (!repairedLine.isEmpty())
        ex.postToUi([repairedLine] { logError(QStringLiteral("db"), repairedLine); });
}

} // namespace tolva
