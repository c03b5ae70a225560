/*
 * Moves a database kept under the single-course name to the per-course name of its learning
 * language. It first opens the file to copy its device-wide settings into the store and read its
 * learning language, and closes it again before any rename. The main file and its WAL and SHM
 * companions are then renamed, and every failure is logged rather than thrown.
 */
#include "features/content/legacy_single_db_migration.h"

#include "features/content/content_steps.h"
#include "features/course_database/app_database.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "features/course_database/settings_repository.h"

#include <QFile>
#include <QRegularExpression>

namespace tolva {

namespace {

// Reads the learning language of the single file and hands its device-wide settings over.
QCoro::Task<QString> singleDatabaseLanguage(std::shared_ptr<GlobalParamStore> store, QString path)
{
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
    // The error is kept and rethrown after close because a catch handler cannot contain co_await;
    // without this, a failed read would leave the file open during the rename.
    std::exception_ptr failure;
    // Used when the file records no learning language or an empty one.
    QString language = QStringLiteral("en");
    try {
        auto settings = std::make_shared<SettingsRepository>(db);
        co_await migrateGlobalParamsIfNeeded(store, settings);
        if (const auto stored = co_await settings->currentLearningLanguage(); stored && !stored->isEmpty())
            language = *stored;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await db->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return language;
}

} // namespace

QCoro::Task<void> migrateLegacySingleDatabaseIfNeeded(std::shared_ptr<GlobalParamStore> store)
{
    const QString folder = dirs::documents();
    const QString singleName = QStringLiteral("quendrel");
    if (!QFile::exists(folder + QLatin1Char('/') + singleName + QStringLiteral(".db")))
        co_return;
    std::exception_ptr failure;
    try {
        // The code is mapped by contentLanguageCode before the check, so the stem is built from
        // the mapped form.
        const QString language = contentLanguageCode(co_await singleDatabaseLanguage(store, folder + QLatin1Char('/') + singleName + QStringLiteral(".db")));
        // The language names the new file: a two-letter code only.
        static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
        if (!twoLetters.match(language).hasMatch())
            throw ArgumentError(QStringLiteral("langue apprise invalide : ") + language);
        const QString stem = databaseFileStem(language);
        // When the per-course file already exists, the single file is left in place, and this
        // check finds it again at every later call.
        if (QFile::exists(folder + QLatin1Char('/') + stem + QStringLiteral(".db")))
            co_return;
        // Companions that do not exist are skipped. When a later rename fails, the files already
        // renamed keep their new names.
        for (const char *suffix : {".db", ".db-wal", ".db-shm"}) {
            const QString from = folder + QLatin1Char('/') + singleName + QLatin1String(suffix);
            if (!QFile::exists(from))
                continue;
            if (!QFile::rename(from, folder + QLatin1Char('/') + stem + QLatin1String(suffix)))
                throw PlatformError(QStringLiteral("rename"), QStringLiteral("renommage impossible : ") + from);
        }
        logInfo(QStringLiteral("db"), QStringLiteral("Base legacy migrée : quendrel.db → ") + stem + QStringLiteral(".db"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here, so callers see a normal return.
    if (failure)
        logWarn(QStringLiteral("db"), QStringLiteral("Migration base legacy ignorée : ") + describeError(failure).text);
}

} // namespace tolva
