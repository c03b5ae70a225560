/*
 * Starts the application in stages and switches its screens between splash, error and app. runMain
 * does the per-process work first (keychain check, consent read, analytics set-up, push handler,
 * message and uncaught-error hooks) and then bootAndRun. bootAndRun prepares the course database
 * and content, settles learner data, builds the provider container, restores state into it and
 * mounts the screens. retry and startOver run bootAndRun again after a failure. BootState is the
 * one QML-facing object: it follows the current Boot and forwards its stage changes and buttons.
 */
#include "shell/boot.h"
#include "shell/composition.h"

#include "features/account/credential_store.h"
#include "core/analytics/analytics.h"
#include "features/telemetry/cohort.h"
#include "features/telemetry/posthog_init.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/boot_diagnostics.h"
#include "core/clock.h"
#include "features/content/content_update.h"
#include "features/content/missing_content_recovery.h"
#include "core/crash_reporter.h"
#include "core/database/database_errors.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "features/telemetry/firebase_bootstrap.h"
#include "core/log.h"
#include "core/provider_logger.h"
#include "core/qml_singleton.h"
#include "core/state/provider_scope.h"
#include "features/content/legacy_single_db_migration.h"
#include "features/legacy_import/legacy_local_storage_recovery.h"
#include "core/uncaught_async_error.h"
#include "core/writes_in_flight.h"
#include "design_system/fonts.h"
#include "features/attribution/attribution_service.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/exploration/exploration_providers.h"
#include "features/home_screens/home_providers.h"
#include "features/languages/language_providers.h"
#include "features/learning/learning_repository.h"
#include "features/game_center/game_center_reporter.h"
#include "features/languages/startup_languages.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/notifications/notifications.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_choice_keys.h"
#include "features/privacy/privacy_provider.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"
#include "core/error_marks.h"
#include "features/sync/reconnect_sync.h"
#include "features/sync/sync_controller.h"
#include "features/web_platforms/web_platforms.h"
#include "l10n/app_localizations.h"
#include "navigation/app_router.h"
#include "navigation/launch_gate.h"

#include <QFile>
#include <qcorotimer.h>
#include <QLocale>
#include <QRegularExpression>

namespace tolva {

namespace {
// The Boot last constructed; only that same Boot's destructor clears it, so an older Boot dying
// never unsets a newer one.
Boot *g_instance = nullptr;

// The handler installed before ours, called first so the earlier output keeps working.
QtMessageHandler g_previousHandler = nullptr;

// Qt's own messages pass through unchanged; errors raised while QML builds, lays out or
// paints also reach crash reporting once it collects.
void toolkitMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Forwarded for every message, toolkit error or not.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    // Recorded only while the crash reporter collects; messages before that are not kept.
    if (isToolkitErrorMessage(type, context.category, message) && CrashReporter::instance().isCollecting())
        CrashReporter::instance().recordToolkitError(message);
}
} // namespace

// A message is QML's when its category starts with "qml" or its text with a qrc:/ or file:/
// address. Critical and fatal ones always count. A warning counts only as a script exception at a
// location: "qrc:/A.qml:12:5: TypeError: x is undefined" counts, "qrc:/A.qml:12: Error: ..." does
// not.
bool isToolkitErrorMessage(QtMsgType type, const char *category, const QString &message)
{
    // A null category is allowed: only the text is tested then.
    const bool fromQml = (category && QByteArray(category).startsWith("qml")) || message.startsWith(QLatin1String("qrc:/")) ||
                         message.startsWith(QLatin1String("file:/"));
    if (!fromQml)
        return false;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        return true;
    // The engine prints an exception thrown by a binding or a handler as a warning
    // ("qrc:/A.qml:12: TypeError: ..."): that one is an error of ours. A plain "Error:" is
    // also how Qt's own QML types complain of their use (a logging category without a name).
    static const QRegularExpression scriptError(
        QStringLiteral(R"(^\S+:\d+(:\d+)?: (TypeError|ReferenceError|RangeError|SyntaxError|URIError|EvalError): )"));
    // Info and debug messages never count, even with a script error in their text.
    return type == QtWarningMsg && scriptError.match(message).hasMatch();
}

// The application's services, each a lambda over the free function of the same name;
// contentStoreBase, onStep and extraOverrides keep their defaults here.
BootServices BootServices::application()
{
    BootServices s;
    s.forgetPreviousInstallKeychain = [] { return tolva::forgetPreviousInstallKeychain(); };
    s.keychain = [] { return Keychain::application(); };
    s.initFirebase = [](std::optional<PrivacyChoice> choice) { return tolva::initFirebase(choice); };
    s.initPostHog = [](std::optional<PrivacyChoice> choice, AnalyticsPtr started) {
        return tolva::initPostHog(choice, std::move(started));
    };
    s.registerPushBackgroundHandler = [] { PushMessaging::registerBackgroundHandler(&firebaseMessagingBackgroundHandler); };
    s.migrateLegacySingleDatabaseIfNeeded = [](std::shared_ptr<GlobalParamStore> store) {
        return tolva::migrateLegacySingleDatabaseIfNeeded(store);
    };
    // Each call opens a new database for the course code; a previous attempt's database is closed
    // first by closeFailedAttempt or startOverAndBoot.
    s.openDatabase = [](const Course &course) { return std::make_shared<AppDatabase>(openAppDatabaseExecutor(course.code())); };
    s.bootTranslationLanguage = [](const GlobalParamStore &store, const QString &lang) {
        return tolva::bootTranslationLanguage(store, lang);
    };
    s.seedShippedContentIfNeeded = [](AppDatabasePtr db, Course course) { return tolva::seedShippedContentIfNeeded(db, course); };
    s.contentTranslationMismatch = [](AppDatabasePtr db, QString wanted) { return tolva::contentTranslationMismatch(db, wanted); };
    s.updateContentIfStale = [](AppDatabasePtr db, Course course, bool force, QString translation, QString storeBase, qint64 limitMs) {
        return tolva::updateContentIfStale(db, course, force, translation, storeBase, {}, limitMs);
    };
    s.importLegacyProgressionIfAny = [](AppDatabasePtr db, Course course, std::shared_ptr<GlobalParamStore> store, QString translation) {
        return tolva::importLegacyProgressionIfAny(db, course, store, translation);
    };
    s.reflectUserCardsIntoCards = [](AppDatabasePtr db, QString lang, QString translation) {
        return tolva::reflectUserCardsIntoCards(db, lang, translation);
    };
    return s;
}

// The device language is read once here and drives the error screen's texts; the new Boot becomes
// the instance and the one BootState follows.
Boot::Boot(BootServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
    , _deviceLanguage(uiLanguageCode(QLocale::system()))
{
    g_instance = this;
    BootState::instance().follow(this);
}

Boot::~Boot()
{
    if (g_instance == this) {
        g_instance = nullptr;
        BootState::instance().follow(nullptr);
    }
    // The container dies with this Boot, so the current scope must not keep pointing at it.
    if (ProviderScope::current() == _container.get())
        ProviderScope::setCurrent(nullptr);
}

Boot *Boot::instance()
{
    return g_instance;
}

// BootState's stage mirrors Boot's by value, so these three values must stay equal.
static_assert(int(BootState::Stage::App) == int(Boot::Stage::App) && int(BootState::Stage::Error) == int(Boot::Stage::Error) &&
              int(BootState::Stage::Splash) == int(Boot::Stage::Splash));

// QML's singleton factory: the first engine to ask creates the Boot (owned by the application
// object) when none exists; every engine gets the same BootState.
BootState *BootState::create(QQmlEngine *, QJSEngine *)
{
    if (!Boot::instance())
        new Boot(BootServices::application(), QCoreApplication::instance());
    return sharedQmlSingleton(&instance());
}

BootState &BootState::instance()
{
    static auto *state = new BootState; // never destroyed: engines may read it until the end
    return *state;
}

// The old connection is dropped first, so only one Boot's changes are forwarded; stageChanged is
// emitted at once so QML rereads the stage, also when nothing is followed.
void BootState::follow(Boot *boot)
{
    QObject::disconnect(_followed);
    _boot = boot;
    if (boot)
        _followed = connect(boot, &Boot::stageChanged, this, &BootState::stageChanged);
    emit stageChanged();
}

// Does nothing while no Boot is followed, as does startOver.
void BootState::retry()
{
    if (_boot)
        _boot->retry();
}

void BootState::startOver()
{
    if (_boot)
        _boot->startOver();
}

// Step names go only to an onStep observer when one is set.
void Boot::step(const QString &name)
{
    if (_services.onStep)
        _services.onStep(name);
}

void Boot::setStage(Stage stage)
{
    // The screens after the splash show text: the fonts, if main deferred them past the window's
    // first frame and the boot was quicker than that frame, or than their reading after it.
    if (stage == Stage::App || stage == Stage::Error)
        loadFonts();
    // The stage changes after the fonts load, so screens reacting to stageChanged find them.
    _stage = stage;
    emit stageChanged();
}

QString Boot::errorTitle() const
{
    // Only the exact code "fr" gets French; every other language gets English, from fixed strings
    // rather than the message tables.
    return _deviceLanguage == QLatin1String("fr") ? QStringLiteral("L'application n'a pas pu démarrer.")
                                                  : QStringLiteral("The app could not start.");
}

QString Boot::retryLabel() const
{
    return _deviceLanguage == QLatin1String("fr") ? QStringLiteral("Réessayer") : QStringLiteral("Retry");
}

// The texts of the start-over offer come from the message tables of the device's language (the
// tables are compiled in: they cannot be what failed).
QString Boot::startOverLabel() const
{
    // Resolved at each read from the device language, not from the learner's interface choice.
    return lookupAppLocalizations(resolveInterfaceLocale({QLocale(_deviceLanguage)}))->text<"bootStartOverBtn">();
}

QString Boot::startOverNote() const
{
    return lookupAppLocalizations(resolveInterfaceLocale({QLocale(_deviceLanguage)}))->text<"bootStartOverNote">();
}

// Detached; does nothing unless showBootError recorded a damaged database path.
void Boot::startOver()
{
    startDetached(startOverAndBoot());
}

QCoro::Task<void> Boot::startOverAndBoot()
{
    // Taking the path empties it, so a second press before the outcome finds nothing and returns.
    const QString path = std::exchange(_damagedPath, QString());
    if (path.isEmpty())
        co_return;
    setStage(Stage::Splash);
    // The file is closed before it moves.
    if (auto failed = std::exchange(_failedDatabase, nullptr)) {
        try {
            co_await failed->close();
        } catch (...) {
        }
    }
    std::exception_ptr failure;
    try {
        // The damaged file is moved aside using the current time, and the name it moved to is
        // logged.
        const QString aside = setAsideDamagedDatabase(path, Clock::instance().now());
        logError(QStringLiteral("db"), QStringLiteral("Base de données endommagée mise de côté : ") + aside);
    } catch (...) {
        failure = std::current_exception();
    }
    // On failure the error stage returns, and the start-over offer stays only while the file is
    // still at its path.
    if (failure) {
        logError(QStringLiteral("boot"), QStringLiteral("Échec de l'initialisation"), failure);
        // Still in place: the offer stays.
        if (QFile::exists(path))
            _damagedPath = path;
        _errorText = describeError(failure).text;
        setStage(Stage::Error);
        emit mounted();
        co_return;
    }
    // With the file moved aside, the boot runs as after a retry.
    co_await bootAndRun();
}

// A PlatformError from the keychain gives no choice; any other exception is kept and rethrown
// after the try.
QCoro::Task<std::optional<PrivacyChoice>> Boot::readPrivacyChoice()
{
    std::optional<PrivacyChoice> choice;
    std::exception_ptr other;
    try {
        const PrivacyChoiceKeys keys{GlobalParamStore(_services.keychain())};
        choice = co_await keys.privacyChoice();
    } catch (const PlatformError &) {
        // An unreadable keychain means no consent yet.
    } catch (...) {
        other = std::current_exception();
    }
    if (other)
        std::rethrow_exception(other);
    co_return choice;
}

// initFirebase and initPostHog are awaited without a catch: their exceptions leave runMain, and
// the boot below does not run.
QCoro::Task<void> Boot::runMain()
{
    step(QStringLiteral("A1"));

    // Every step of `main` ends in a usable state, so the application always starts.
    PreviousInstallKeychain keychainState = PreviousInstallKeychain::failed;
    try {
        keychainState = co_await _services.forgetPreviousInstallKeychain();
    } catch (...) {
        logError(QStringLiteral("boot"), QStringLiteral("Contrôle du trousseau impossible"), std::current_exception());
    }
    step(QStringLiteral("A2"));

    std::optional<PrivacyChoice> choice;
    try {
        choice = co_await readPrivacyChoice();
    } catch (...) {
        logError(QStringLiteral("boot"), QStringLiteral("Lecture du consentement impossible"), std::current_exception());
    }
    step(QStringLiteral("A3"));

    _analytics = co_await _services.initFirebase(choice);
    step(QStringLiteral("A4"));

    // Reported once initFirebase has run, whether the check answered failed or threw.
    if (keychainState == PreviousInstallKeychain::failed)
        logError(QStringLiteral("keychain"), QStringLiteral("Previous install check failed at this launch"));
    step(QStringLiteral("A5"));

    // PostHog gets the analytics Firebase returned and answers the analytics used from here on.
    _analytics = co_await _services.initPostHog(choice, _analytics);
    step(QStringLiteral("A6"));

    try {
        _services.registerPushBackgroundHandler();
    } catch (...) {
        logError(QStringLiteral("push"), QStringLiteral("Enregistrement handler background échoué"), std::current_exception());
    }
    step(QStringLiteral("A7"));

    // The hooks are process-wide: installed by the first start-up only.
    static bool hooksInstalled = false;
    // exchange sets the flag and answers its old value: false on the first start-up only.
    if (!std::exchange(hooksInstalled, true)) {
        g_previousHandler = qInstallMessageHandler(toolkitMessageHandler);
        // The mark is written through whichever container is current when the error arrives, which
        // may be none.
        setUncaughtErrorHook([](std::exception_ptr error) {
            reportUncaughtAsyncError(error, {}, [] { startDetached(markErrorShown(ProviderScope::current())); });
        });
    }
    step(QStringLiteral("A8"));
    step(QStringLiteral("A9"));

    setStage(Stage::Splash);
    step(QStringLiteral("A10"));
    co_await bootAndRun();
    step(QStringLiteral("A11"));
}

// Ignored outside the error stage; setting Splash at once makes a second press return here.
void Boot::retry()
{
    if (_stage != Stage::Error)
        return; // a second press while the new boot runs, or no failure to retry
    setStage(Stage::Splash);
    startDetached(bootAndRun());
}

// What the steps hand to one another: prepareCourse and settleLearnerData fill it in order, later
// steps only read it.
struct Boot::Prepared {
    std::shared_ptr<GlobalParamStore> store;
    Course course;
    AppDatabasePtr db;
    QString translation;
    // The installed content is in another translation language than the learner's.
    bool mismatch = false;
    bool imported = false;
    IdentityReconciliation reconciliation = IdentityReconciliation::unchanged;
    std::optional<PrivacyChoice> choice;
};

// One attempt; each step needs the fields of Prepared that the earlier ones filled.
QCoro::Task<void> Boot::bootAndRun()
{
    // A retry first drops what the last attempt left open.
    co_await closeFailedAttempt();
    Prepared boot;
    std::exception_ptr failure;
    // Set just before mountApplication, so a throw from inside it counts as after the mount.
    bool mountedApp = false;
    try {
        addBootDiagnostic(QStringLiteral("boot: début"));
        co_await prepareCourse(boot);
        co_await updateContentWithinLimit(boot);
        co_await settleLearnerData(boot);
        makeContainer(boot);
        const bool done = co_await restoreLearnerState(boot);
        // Building the screens holds the window's thread for a while: the home's reads are
        // handed to the database first, which answers them meanwhile.
        if (done) {
            startHomeReads(*_container);
            // A zero sleep yields to the event loop once, so the reads go out before the screens
            // are built.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        mountedApp = true;
        mountApplication(boot, done);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (mountedApp) {
        // The screens are built on this container: it stays, and so does the application.
        logError(QStringLiteral("boot"), QStringLiteral("Échec après le montage de l'application"), failure);
        co_return;
    }
    // boot.db is still null when the failure came before the database opened.
    showBootError(failure, boot.db);
}

QCoro::Task<void> Boot::closeFailedAttempt()
{
    // The database of a failed attempt is closed first: a retry never holds two connections to
    // one file.
    if (auto failed = std::exchange(_failedDatabase, nullptr)) {
        try {
            co_await failed->close();
        } catch (...) {
        }
    }
    // The scope is cleared before the container is destroyed, so no reader finds a dead container.
    if (ProviderScope::current() == _container.get())
        ProviderScope::setCurrent(nullptr);
    _container.reset();
}

// The device's store, the current course, its database and shipped content.
QCoro::Task<void> Boot::prepareCourse(Prepared &boot)
{
    step(QStringLiteral("B1"));
    boot.store = std::make_shared<GlobalParamStore>(_services.keychain());
    auto &store = boot.store;
    step(QStringLiteral("B2"));
    co_await _services.migrateLegacySingleDatabaseIfNeeded(store);
    step(QStringLiteral("B3"));
    // Begun before the course is read and finished once the course's database is open.
    const auto recovery = co_await LegacyLocalStorageRecovery::start(store, isValidUiFor);
    step(QStringLiteral("B4"));
    const LanguageChoiceKeys languages(*store);
    // A store without a current course starts on Course("en").
    boot.course = (co_await languages.currentCourse()).value_or(Course(QStringLiteral("en")));
    const QString lang = boot.course.language;
    step(QStringLiteral("B5"));
    co_await repairCourseInterface(*store, boot.course);
    step(QStringLiteral("B6"));
    addBootDiagnostic(QStringLiteral("boot: store global lu (langue apprise = ") + lang + QLatin1Char(')'));
    step(QStringLiteral("B7"));
    // Opened after the course's interface is repaired, so the database matches the course in use.
    boot.db = _services.openDatabase(boot.course);
    const auto &db = boot.db;
    step(QStringLiteral("B8"));
    // The recovered credentials and settings are written into this course's database.
    if (recovery) {
        co_await recovery->finish(std::make_shared<CredentialStore>(std::make_shared<SettingsRepository>(db), _services.keychain()),
                                  std::make_shared<SettingsRepository>(db));
    }
    step(QStringLiteral("B9"));
    boot.translation = co_await _services.bootTranslationLanguage(*store, lang);
    step(QStringLiteral("B10"));
    co_await _services.seedShippedContentIfNeeded(db, boot.course);
    step(QStringLiteral("B11"));
    addBootDiagnostic(QStringLiteral("boot: contenu prêt"));
    step(QStringLiteral("B12"));
    // A mismatch later forces the content update and gives it the longer limit.
    boot.mismatch = co_await _services.contentTranslationMismatch(db, boot.translation);
    step(QStringLiteral("B13"));
}

// A stale content is updated when the update ends within its limit; a failed or late update
// is logged and the installed content stays.
QCoro::Task<void> Boot::updateContentWithinLimit(const Prepared &boot)
{
    std::exception_ptr updateError;
    try {
        // The update ends by the limit too: its downloads are cut then, and it installs
        // nothing later behind the steps that follow.
        const qint64 limit = boot.mismatch ? kContentUpdateMismatchLimitMs : kContentUpdateLimitMs;
        auto updating = _services.updateContentIfStale(boot.db, boot.course, boot.mismatch, boot.translation,
                                                       _services.contentStoreBase, limit);
        // withTimeout throws when the limit passes; like any update error that is only logged and
        // the boot goes on.
        co_await withTimeout(std::move(updating), limit);
    } catch (...) {
        updateError = std::current_exception();
    }
    if (updateError)
        logWarn(QStringLiteral("content"), QStringLiteral("MAJ contenu ignorée: ") + describeError(updateError).text);
    step(QStringLiteral("B14"));
}

// The previous application's progress, the account this database belongs to, the privacy
// choice, and the learner's own cards among the course's.
QCoro::Task<void> Boot::settleLearnerData(Prepared &boot)
{
    const QString &lang = boot.course.language;
    const LegacyImportAttempt attempt = co_await _services.importLegacyProgressionIfAny(boot.db, boot.course, boot.store, boot.translation);
    boot.imported = attempt.outcome == LegacyImportOutcome::imported;
    step(QStringLiteral("B15"));
    boot.reconciliation = co_await reconcileDatabaseIdentity(boot.db, *boot.store);
    step(QStringLiteral("B16"));
    boot.choice = co_await readPrivacyChoice();
    step(QStringLiteral("B17"));
    // The report gets the import's outcome as text, or nothing when the attempt has no outcome.
    co_await LegacyLocalStorageRecovery::completeReport(
        boot.store, boot.imported, lang, attempt.outcome ? std::optional<QString>(toString(*attempt.outcome)) : std::nullopt,
        attempt.count, boot.choice, _analytics);
    step(QStringLiteral("B18"));
    co_await _services.reflectUserCardsIntoCards(boot.db, lang, boot.translation);
    step(QStringLiteral("B19"));
}

void Boot::makeContainer(const Prepared &boot)
{
    // Built one by one: g++ 12 destroys the elements of a braced list in a coroutine twice.
    std::vector<Override> overrides;
    // Each DbHolder built by the container wraps this boot's database.
    overrides.push_back(databaseHolderProvider.overrideWith([db = boot.db] { return std::make_unique<DbHolder>(db); }));
    overrides.push_back(globalParamStoreProvider.overrideWithValue(boot.store));
    overrides.push_back(contentStoreBaseProvider.overrideWithValue(_services.contentStoreBase));
    // Without start-up analytics the provider keeps its own default.
    if (_analytics)
        overrides.push_back(analyticsProvider.overrideWithValue(_analytics));
    for (auto &o : startOverrides())
        overrides.push_back(std::move(o));
    for (auto &o : applicationOverrides())
        overrides.push_back(std::move(o));
    // Copied rather than moved, so the services keep their overrides for a retry.
    for (auto &o : _services.extraOverrides)
        overrides.push_back(o);
    step(QStringLiteral("B20"));
    // The crash logger observes every provider of this container.
    _container = std::make_unique<ProviderContainer>(std::move(overrides), std::vector<ProviderObserver *>{ProviderCrashLogger::instance()});
    addBootDiagnostic(QStringLiteral("boot: container ") + _container->name() + QStringLiteral(" créé"));
    step(QStringLiteral("B21"));
}

// The interface language, privacy choice, text size, course and onboarding's end into the
// container; answers whether onboarding is done.
QCoro::Task<bool> Boot::restoreLearnerState(const Prepared &boot)
{
    auto &c = *_container;
    auto &store = *boot.store;
    // Restored into the container's notifiers from the device's store; the privacy choice is the
    // one read in settleLearnerData.
    co_await restoreUiLocale(store, c.readNotifier(appLocaleProvider));
    c.readNotifier(privacyProvider).set(boot.choice);
    co_await restoreTextScale(store, c.readNotifier(textScaleProvider));
    co_await restoreCourse(store, c.readNotifier(courseProvider));
    co_await seedUiForTargetFromExplicit(store, c.read(targetLanguageProvider));

    // The password is a secret, read from the Secret Service, which may keep a caller waiting:
    // it is read after the mount, not here.
    const SettingsRepository settings(boot.db);
    const bool done = co_await resolveOnboardingDone(settings, store, false);
    c.readNotifier(onboardingDoneProvider).set(done);
    // Only a learner still in onboarding gets the first-session event armed; a failure there is
    // ignored.
    if (!done) {
        try {
            const OnboardingKeys onboarding(store);
            co_await onboarding.armFirstSessionEvent();
        } catch (...) {
        }
    }
    step(QStringLiteral("B22"));
    co_return done;
}

void Boot::mountApplication(const Prepared &boot, bool onboardingDone)
{
    // The scope is set before the stage changes, so screens built on stageChanged find this
    // container.
    ProviderScope::setCurrent(_container.get());
    setStage(Stage::App);
    emit mounted();
    step(QStringLiteral("B23"));
    // accountAdopted holds only when no legacy import happened and the database's identity was
    // adopted at this boot.
    startDetached(checkSavedPassword(onboardingDone, !boot.imported && boot.reconciliation == IdentityReconciliation::adopted));
    startJobs();
    step(QStringLiteral("B24"));
}

void Boot::showBootError(std::exception_ptr failure, const AppDatabasePtr &db)
{
    logError(QStringLiteral("boot"), QStringLiteral("Échec de l'initialisation"), failure);
    // Kept open until the next attempt or a start-over closes it.
    _failedDatabase = db;
    // A start-over is offered only for a damaged-database error with a database; otherwise the
    // path is empty and startOver does nothing.
    _damagedPath = isDamagedDatabaseError(failure) && db ? db->connection()->path() : QString();
    if (ProviderScope::current() == _container.get())
        ProviderScope::setCurrent(nullptr);
    _container.reset();
    _errorText = describeError(failure).text;
    setStage(Stage::Error);
    emit mounted();
}

// Does nothing unless the app is mounted. Each failure, a timeout included, is logged on its own,
// so a failed recording still lets the writes be awaited.
QCoro::Task<void> Boot::finishWritesBeforeExit(qint64 limitMs)
{
    if (_stage != Stage::App || !_container)
        co_return;
    // Both limits start now: the exit waits `limitMs` at most in all.
    auto recording = withTimeout(recordForegroundTime(_container.get()), limitMs);
    auto settling = withTimeout(_container->read(writesInFlightProvider)->settled(), limitMs);
    std::exception_ptr failure;
    try {
        co_await std::move(recording);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("stats"), QStringLiteral("Temps au premier plan non enregistré avant la fermeture : ") +
                                             describeError(failure).text);
    // Reset so the second log reports only the writes' own failure.
    failure = nullptr;
    try {
        co_await std::move(settling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("boot"), QStringLiteral("Écritures en cours non terminées avant la fermeture : ") + describeError(failure).text);
}

QCoro::Task<void> Boot::checkSavedPassword(bool onboardingDone, bool accountAdopted)
{
    // The container can be replaced while the password is read; the QPointer is null then and the
    // task stops.
    QPointer<ProviderContainer> container(_container.get());
    std::optional<bool> hasPassword;
    try {
        // A failed read leaves hasPassword empty, which is neither true nor false below: no loss
        // logged, no onboarding end.
        hasPassword = (co_await container->read(credentialStoreProvider)->password()).has_value();
    } catch (...) {
    }
    if (!container)
        co_return;
    if (accountAdopted && hasPassword == false)
        logError(QStringLiteral("secure-storage"), QStringLiteral("Secure storage looks lost: the database has an account but "
                                                                  "neither its password nor its email is stored (#437)"));
    // Only onboarding not done and a password found go on: the end is stored, then set in the
    // container.
    if (onboardingDone || hasPassword != true)
        co_return;
    // A saved password means an account was set up: onboarding is over.
    std::exception_ptr failure;
    try {
        const OnboardingKeys onboarding(*container->read(globalParamStoreProvider));
        co_await onboarding.markOnboardingDone();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("boot"), QStringLiteral("Fin de l'accueil non enregistrée : ") + describeError(failure).text);
    // Set even when storing failed, as long as the container is alive.
    if (container)
        container->readNotifier(onboardingDoneProvider).set(true);
}

void Boot::startJobs()
{
    // Each job starts and returns at once; its own code handles its failures.
    auto &c = *_container;
    startDetached(c.readNotifier(notificationsProvider).initAndRefresh());
    step(QStringLiteral("B24.1"));
    startDetached(c.read(statsRepositoryProvider)->incrementAppUsages());
    step(QStringLiteral("B24.2"));
    startDetached(reportBaseUserProperties());
    step(QStringLiteral("B24.3"));
    // These providers are only read here, nothing of them is awaited.
    c.read(tolvawebPrewarmProvider);
    step(QStringLiteral("B24.4"));
    c.read(attributionCustomerIdProvider);
    step(QStringLiteral("B24.5"));
    startDetached(c.readNotifier(syncControllerProvider).syncInBackground());
    step(QStringLiteral("B24.6"));
    c.read(reconnectSyncProvider);
    step(QStringLiteral("B24.7"));
    startDetached(signInIfEnabled(c.read(gameCenterReporterProvider)));
    step(QStringLiteral("B24.8"));
    startDetached(c.read(attributionServiceProvider)->start());
    step(QStringLiteral("B24.9"));
}

QCoro::Task<void> Boot::reportBaseUserProperties()
{
    // Checked after each await: the container can go meanwhile, and c would then refer to a
    // destroyed object.
    QPointer<ProviderContainer> container(_container.get());
    std::exception_ptr failure;
    try {
        auto &c = *container;
        const AppConfig config = c.read(appConfigProvider);
        const auto settings = c.read(settingsRepositoryProvider);
        const auto levelText = co_await settings->getVariable(settings_keys::level);
        if (!container)
            co_return;
        std::optional<int> level;
        bool ok = false;
        // Text that is not a number, such as "abc", is reported as no level.
        if (levelText) {
            const int parsed = levelText->toInt(&ok);
            if (ok)
                level = parsed;
        }
        std::optional<int> known;
        // Counters that fail leave the known count out without failing the report.
        try {
            const ProgressCounters counters = co_await c.readFuture(progressCountersProvider);
            known = counters.known;
        } catch (...) {
        }
        if (!container)
            co_return;
        const auto uid = co_await settings->uid();
        if (!container)
            co_return;
        const auto firstRunAt = co_await c.readFuture(firstRunAtProvider);
        if (!container)
            co_return;
        const AnalyticsPtr analytics = c.read(analyticsProvider);
        analytics->setCohort(resolveCohort(firstRunAt, config));
        // A missing uid identifies the user with an empty string.
        analytics->identifyUser(uid.value_or(QString()));
        c.read(attributionServiceProvider)->setCustomerUserId(uid);

        const Course course = c.read(courseProvider);
        AnalyticsUserProperties properties;
        properties.appLocale = uiLanguageCode(c.read(appLocaleProvider));
        properties.currentLevel = level;
        properties.environment = config.environment;
        properties.isLite = true;
        // A course without specialization is reported as "normal".
        properties.typeVersion = course.specialization.isEmpty() ? QStringLiteral("normal") : course.specialization;
        properties.targetLanguage = c.read(targetLanguageProvider);
        properties.nbCardsKnown = known;
        co_await analytics->setUserProperties(properties);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("analytics"), QStringLiteral("setUserProperties échoué: ") + describeError(failure).text);
}

} // namespace tolva
