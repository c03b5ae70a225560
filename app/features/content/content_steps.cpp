/*
 * Runs the content and progress steps of a course's start. It seeds the shipped content into an
 * empty course database, or relinks card states once per build. It replaces content on a language
 * switch, imports a previous application's database, and copies the learning and interface
 * languages into the global store. The legacy import first reads each found file's bookkeeping,
 * keyed by base name, and picks one live file. It records "started@" or "failed@" plus the build
 * tag before importing and the outcome after, so a process killed mid-import is recognised at the
 * next start.
 */
#include "features/content/content_steps.h"

#include "features/product/app_config.h"
#include "core/boot_diagnostics.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/content/content_importer.h"
#include "features/legacy_import/legacy_import_keys.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/utils/html_text.h"

#include <QFile>
#include <QFileInfo>

namespace tolva {

namespace k = settings_keys;

// Gives the word stored in the bookkeeping and shown in boot diagnostics for each outcome; the
// empty string is reached only for a value outside the enumeration.
QString toString(LegacyImportOutcome outcome)
{
    switch (outcome) {
    case LegacyImportOutcome::imported:
        return QStringLiteral("imported");
    case LegacyImportOutcome::skipped:
        return QStringLiteral("skipped");
    case LegacyImportOutcome::failed:
        return QStringLiteral("failed");
    case LegacyImportOutcome::ambiguous:
        return QStringLiteral("ambiguous");
    }
    return {};
}

QString firstLineOf(const QString &text)
{
    // With no newline, section returns the whole text; the line is then passed through
    // capShownText with 160 before it goes into a diagnostic.
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    return capShownText(line, 160);
}

// --- content ---

QCoro::Task<void> seedShippedContentIfNeeded(AppDatabasePtr db, Course course)
{
    const auto rows = co_await db->customSelect(QStringLiteral("SELECT COUNT(*) AS cnt FROM card"));
    // COUNT(*) yields one row; an empty result is still read as 0, which leads to seeding.
    const qint64 count = rows.empty() ? 0 : rows.front().intValue(QStringLiteral("cnt"));
    // Built with fixed language codes; only its relinkCardStats is called below.
    const ContentImporter relinker(db, QStringLiteral("en"), QStringLiteral("fr"));
    const AppConfig config;
    if (count > 0) {
        // Every writer links a card to its state row in its own transaction; the check reads every
        // state row, so it runs once for each build that opens the file (an earlier build may have
        // left links out), not at every start of a course that grows.
        const SettingsRepository settings(db);
        // For example, version "2.3.0" and build number 41 give "2.3.0+41". Any new build number
        // differs from the stored value, so the relink runs once more.
        const QString build = config.version + QLatin1Char('+') + QString::number(config.buildNumber);
        if ((co_await settings.localParam(k::cardLinksCheckedBy)) != build) {
            co_await relinker.relinkCardStats();
            // Stored only after the relink returns, so a relink that throws leaves the old value
            // and the next start checks again.
            co_await settings.setLocalParam(k::cardLinksCheckedBy, build);
        }
        co_return;
    }
    const QString defaultCode = Course(config.defaultTargetLanguage, config.defaultSpecialization).code();
    // Only the default course has an embedded asset. Any other empty course logs a warning and
    // returns with its card table still empty.
    if (course.code() != defaultCode) {
        logWarn(QStringLiteral("content"),
                QStringLiteral("Base ") + course.code() + QStringLiteral(" vide sans asset embarqué — seed différé au download"));
        co_return;
    }
    // The ":/" prefix reads the asset from the Qt resource system, not from disk.
    QFile file(QStringLiteral(":/") + config.shippedContentAsset());
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("shipped content missing: ") + config.shippedContentAsset());
    const QByteArray text = file.readAll();
    const ContentImporter importer(db, config.defaultTargetLanguage, config.shippedContentTranslation);
    // With relink set, card states are linked in the same transaction as the import.
    co_await importer.importContentText(text, true);

    const SettingsRepository settings(db);
    // The export date is stored only when the raw text carries one. If the import throws, neither
    // setting below is written.
    if (const auto stamp = extractContentExportDate(text)) {
        co_await settings.setLocalParam(k::contentExportDate, QString::number(*stamp));
    }
    co_await settings.setLocalParam(k::contentTranslation, config.shippedContentTranslation);
}

QCoro::Task<void> switchLanguageContent(AppDatabasePtr db, QByteArray contentJson, QString learning, QString translation,
                                        ContentReplacement how)
{
    // One transaction: a document that fails leaves the previous content in place.
    const ContentImporter importer(db, learning, translation);
    // The user's cards are materialized only after the replacement succeeds, and the settings only
    // after both steps.
    co_await importer.replaceContentText(contentJson, how);
    co_await materializeUserCards(db, learning, translation);
    const SettingsRepository settings(db);
    if (const auto stamp = extractContentExportDate(contentJson)) {
        co_await settings.setLocalParam(k::contentExportDate, QString::number(*stamp));
    }
    co_await settings.setLocalParam(k::contentTranslation, contentLanguageCode(translation));
}

// --- previous application's progress ---

namespace {

// `retryAfterLoss`: an earlier build's import failed or lost rows; what it imported, and what the
// learner did since, stays, and the rows missing are added.
enum class Entry { none, settled, retry, retryAfterLoss, interrupted };

// Reads a stored "status@tag" value against this build's tag. "failed@B" with tag B gives settled,
// because this build already gave up. "failed@A" or a bare "failed" gives retryAfterLoss.
// "started@B" gives interrupted, because this build was killed mid-import. "started@A" gives
// retry. Any other status, such as "imported", "skipped" or "ambiguous", gives settled, and an
// absent value gives none.
Entry entryOf(const std::optional<QString> &value, const QString &buildTag)
{
    if (!value)
        return Entry::none;
    const int at = value->indexOf(QLatin1Char('@'));
    const QString status = at < 0 ? *value : value->left(at);
    const QString tag = at < 0 ? QString() : value->mid(at + 1);
    if (status == QLatin1String("failed"))
        return at >= 0 && tag == buildTag ? Entry::settled : Entry::retryAfterLoss;
    if (status == QLatin1String("started"))
        return at >= 0 && tag == buildTag ? Entry::interrupted : Entry::retry;
    return Entry::settled;
}

QString baseName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Swallows and logs any failure to write the bookkeeping, so a write failure never stops the
// import flow.
QCoro::Task<void> noteOutcome(const GlobalParamStore &store, QString name, QString value)
{
    try {
        const LegacyImportKeys keys(store);
        co_await keys.setLegacyImportOutcome(name, value);
    } catch (...) {
        logError(QStringLiteral("import"), QStringLiteral("Issue de l’import du tolvaDB legacy ") + name + QStringLiteral(" non mémorisée"),
                 std::current_exception());
    }
}

// A single file is returned without probing. With several, any probe that is not a date makes the
// choice ambiguous (nullopt). For files A (no date), B (5) and C (3): A is taken first, B replaces
// it because any date beats none, and C does not beat 5, so B is returned. Ties keep the earlier
// file.
QCoro::Task<std::optional<QString>> liveLegacyFile(LegacyDatabases &legacy, AppDatabasePtr db, QStringList files)
{
    if (files.size() == 1)
        co_return files.front();
    std::optional<QString> candidate;
    std::optional<double> candidateSync;
    for (const QString &file : files) {
        const LegacySyncProbe probe = co_await legacy.probeLegacySync(db, file);
        const auto *date = std::get_if<LegacySyncDate>(&probe);
        if (!date)
            co_return std::nullopt; // pending or unreadable: no safe choice
        if (!candidate) {
            candidate = file;
            candidateSync = date->lastSync;
        } else if (date->lastSync && (!candidateSync || *date->lastSync > *candidateSync)) {
            candidate = file;
            candidateSync = date->lastSync;
        }
    }
    co_return candidate;
}

// Never throws. Nothing imported gives skipped; any exception gives failed; otherwise imported,
// with count holding the number of rows that could not be imported.
QCoro::Task<LegacyImportAttempt> importLegacyFile(LegacyDatabases &legacy, AppDatabasePtr db, QString learning, QString file,
                                                  QString translation, LegacyImportMode mode)
{
    const QString name = baseName(file);
    try {
        const auto report = co_await legacy.importLegacyTolvaDb(db, learning, file, contentLanguageCode(translation), mode);
        if (!report.didImport()) {
            logInfo(QStringLiteral("import"),
                    QStringLiteral("tolvaDB legacy ") + name + QStringLiteral(" → ") + learning + QStringLiteral(" : ignoré (base déjà remplie)"));
            addBootDiagnostic(QStringLiteral("import ") + name + QStringLiteral(" : skipped (base déjà remplie)"));
            co_return LegacyImportAttempt{LegacyImportOutcome::skipped, 0};
        }
        const QString text = report.text();
        logInfo(QStringLiteral("import"), QStringLiteral("tolvaDB legacy ") + name + QStringLiteral(" → ") + learning + QStringLiteral(" : ") + text);
        addBootDiagnostic(QStringLiteral("import ") + name + QStringLiteral(" : imported (") + text + QLatin1Char(')'));
        // Carried back as the count so that the caller can keep the file open for a later build.
        const int total = report.rowsSkipped();
        if (total > 0)
            logError(QStringLiteral("import"), QStringLiteral("tolvaDB legacy ") + name + QStringLiteral(" : ") + QString::number(total) +
                                                   QStringLiteral(" ligne(s) non importée(s) ") + LegacyImportReport::mapText(report.skippedRows) +
                                                   QStringLiteral(" : fichier gardé pour un nouvel essai"));
        co_return LegacyImportAttempt{LegacyImportOutcome::imported, total};
    } catch (...) {
        const auto error = std::current_exception();
        logError(QStringLiteral("import"),
                 QStringLiteral("Import du tolvaDB legacy ") + name + QStringLiteral(" échoué : repli sur la restauration serveur"), error);
        addBootDiagnostic(QStringLiteral("import ") + name + QStringLiteral(" : failed (") + firstLineOf(describeError(error).text) +
                          QLatin1Char(')'));
        co_return LegacyImportAttempt{LegacyImportOutcome::failed, 0};
    }
}

} // namespace

namespace {

// What the bookkeeping says of a course's previous files, before anything is imported.
struct LegacyPlan {
    // Every file the finder returned for the course; an empty list means there is nothing to
    // import.
    QStringList files;
    // Set when one file's bookkeeping reads as settled; the plan is then abandoned.
    bool settled = false;
    // Base name of the last file, in list order, whose entry reads as interrupted.
    std::optional<QString> interrupted;
    std::optional<QString> retried;
    // True when any retried entry lost rows earlier, which selects the merging import mode.
    bool retriedAfterLoss = false;
};

QCoro::Task<LegacyPlan> planLegacyImport(Course course, const GlobalParamStore &store, LegacyFinder findLegacy,
                                         QString buildTag)
{
    LegacyPlan plan;
    plan.files = findLegacy(course);
    // Stops at the first settled file, so the bookkeeping of the files after it is not read.
    for (const QString &file : plan.files) {
        const QString name = baseName(file);
        const LegacyImportKeys keys(store);
        const auto stored = co_await keys.legacyImportOutcome(name);
        const Entry entry = entryOf(stored, buildTag);
        if (entry == Entry::settled) {
            plan.settled = true;
            break;
        }
        if (entry == Entry::interrupted)
            plan.interrupted = name;
        else if (entry == Entry::retry || entry == Entry::retryAfterLoss) {
            plan.retried = name;
            plan.retriedAfterLoss = plan.retriedAfterLoss || entry == Entry::retryAfterLoss;
        }
    }
    co_return plan;
}

} // namespace

QCoro::Task<LegacyImportAttempt> importLegacyProgressionIfAny(AppDatabasePtr db, Course course,
                                                              std::shared_ptr<GlobalParamStore> store, QString translation,
                                                              LegacyFinder findLegacy)
{
    auto &legacy = LegacyDatabases::application();
    if (!findLegacy)
        findLegacy = [&legacy](const Course &c) { return legacy.findLegacyTolvaDbs(c); };
    const QString learning = contentLanguageCode(course.language);
    const QString buildTag = AppConfig{}.importBuildTag();

    // Finding, reading the bookkeeping and probing: a failure there records nothing.
    LegacyPlan plan;
    bool lastTry = false;
    bool skipInterrupted = false;
    std::optional<QString> live;
    std::exception_ptr searchError;
    try {
        plan = co_await planLegacyImport(course, *store, findLegacy, buildTag);
        if (!plan.files.isEmpty() && !plan.settled) {
            // An interrupted file gets one last try only while the database can still take an
            // import; otherwise it is recorded as skipped.
            if (plan.interrupted) {
                const bool canImport = co_await legacy.canImportInto(db);
                skipInterrupted = !canImport;
                lastTry = canImport;
            }
            if (!skipInterrupted) {
                live = co_await liveLegacyFile(legacy, db, plan.files);
            }
        }
    } catch (...) {
        searchError = std::current_exception();
    }
    // Nothing is recorded on a search error, so the next start searches again.
    if (searchError) {
        logError(QStringLiteral("import"), QStringLiteral("Recherche du tolvaDB legacy impossible"), searchError);
        co_return LegacyImportAttempt{};
    }
    if (plan.files.isEmpty() || plan.settled)
        co_return LegacyImportAttempt{};

    if (skipInterrupted) {
        co_await noteOutcome(*store, *plan.interrupted, QStringLiteral("skipped"));
        addBootDiagnostic(QStringLiteral("import ") + *plan.interrupted +
                          QStringLiteral(" : skipped (essai précédent sans issue, base déjà remplie)"));
        co_return LegacyImportAttempt{LegacyImportOutcome::skipped, 0};
    }
    if (lastTry) {
        logError(QStringLiteral("import"), QStringLiteral("Import du tolvaDB legacy ") + *plan.interrupted +
                                               QStringLiteral(" interrompu (process tué) : dernier essai pour ce build"));
        addBootDiagnostic(QStringLiteral("import ") + *plan.interrupted + QStringLiteral(" : interrompu, dernier essai"));
    }
    if (plan.retried) {
        logInfo(QStringLiteral("import"), QStringLiteral("Nouvel essai de l’import du tolvaDB legacy ") + *plan.retried);
        addBootDiagnostic(QStringLiteral("import ") + *plan.retried + QStringLiteral(" : nouvel essai (") + buildTag + QLatin1Char(')'));
    }

    // Bookkeeping is keyed by base name: the live file's name, or the first file's name when no
    // file is live.
    const QString recorded = baseName(live ? *live : plan.files.front());
    if (!live) {
        QStringList names;
        for (const QString &f : plan.files)
            names.append(baseName(f));
        const QString joined = names.join(QStringLiteral(", "));
        logError(QStringLiteral("import"), QStringLiteral("Plusieurs tolvaDB legacy pour ") + course.code() + QStringLiteral(" (") + joined +
                                               QStringLiteral(") sans moyen sûr de trouver le vivant : aucun importé, repli sur la restauration serveur"));
        addBootDiagnostic(QStringLiteral("import ") + joined + QStringLiteral(" : ambiguous"));
        co_await noteOutcome(*store, recorded, QStringLiteral("ambiguous"));
        co_return LegacyImportAttempt{LegacyImportOutcome::ambiguous, 0};
    }
    // A last try is recorded as "failed@" plus the build tag beforehand, so that if it is killed
    // again, entryOf reads it as settled for this build and it is not retried.
    const QString before = (lastTry ? QStringLiteral("failed@") : QStringLiteral("started@")) + buildTag;
    co_await noteOutcome(*store, recorded, before);
    const LegacyImportAttempt result = co_await importLegacyFile(legacy, db, learning, *live, translation,
                                                                 plan.retriedAfterLoss ? LegacyImportMode::mergeIntoFilled : LegacyImportMode::intoEmpty);
    // Rows that could not be imported: what was imported stays, and the file is not marked done,
    // so that a later build tries it again.
    const bool lost = result.outcome == LegacyImportOutcome::imported && result.count > 0;
    // "failed@B" reads as settled while build B runs, and as retryAfterLoss once the tag changes;
    // a file with lost rows is therefore retried once per new build.
    const QString after = result.outcome == LegacyImportOutcome::failed || lost ? QStringLiteral("failed@") + buildTag
                                                                               : toString(*result.outcome);
    co_await noteOutcome(*store, recorded, after);
    co_return result;
}

// Both codes pass through contentLanguageCode before the user's cards are materialized.
QCoro::Task<void> reflectUserCardsIntoCards(AppDatabasePtr db, QString learning, QString translation)
{
    co_await materializeUserCards(db, contentLanguageCode(learning), contentLanguageCode(translation));
}

// Copies each language from the course settings into the global store only when the store lacks
// it. An existing global value is never overwritten, and a value missing from both stays absent.
QCoro::Task<void> migrateGlobalParamsIfNeeded(std::shared_ptr<GlobalParamStore> store, SettingsRepositoryPtr settings)
{
    const LanguageChoiceKeys keys(*store);
    const auto storedLanguage = co_await keys.currentLearningLanguage();
    if (!storedLanguage) {
        if (const auto lang = co_await settings->currentLearningLanguage()) {
            co_await keys.setCurrentLearningLanguage(*lang);
        }
    }
    const auto storedUi = co_await keys.uiLanguage();
    if (!storedUi) {
        if (const auto ui = co_await settings->uiLanguage()) {
            co_await keys.setUiLanguage(*ui);
        }
    }
}

} // namespace tolva
