/*
 * Serializes course and interface-language switches and runs each one inside the loading state of
 * the switcher notifier. Every enqueued step waits for the end of the step queued before it, so
 * only one switch at a time touches the database and the progress provider, and a failed step
 * still releases the next. A course switch chooses the interface, fetches content through the
 * content cache, fills a new database, swaps it in, then stores the choices and calls the hooks;
 * an interface switch reinstalls content in the current database. A weak pointer to _alive lets
 * running steps throw once the switcher is destroyed.
 */
#include "features/languages/language_providers.h"

#include "features/account/credential_store.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/course_switch_hooks.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"

namespace tolva {

const NotifierProvider<LanguageSwitchProgressNotifier> languageSwitchProgressProvider(QStringLiteral("languageSwitchProgressProvider"));
const NotifierProvider<CourseSwitched> courseSwitchedProvider(QStringLiteral("courseSwitchedProvider"));

// Watching the store base rebuilds the cache whenever the base changes, because the lambda
// captures the base by value.
const Provider<std::shared_ptr<LanguageContentCache>> languageContentCacheProvider(
    QStringLiteral("languageContentCacheProvider"), [](Ref &ref) {
        ContentDownloader download = [](QUrl url, DownloadProgress onProgress, qint64 limitMs) {
            // The single time limit is passed as both of downloadContent's limit arguments.
            return downloadContent(std::move(url), std::move(onProgress), limitMs, limitMs);
        };
        return std::make_shared<LanguageContentCache>(std::move(download), [] { return dirs::applicationSupport(); },
                                                      [store = ref.watch(contentStoreBaseProvider)] { return store; });
    });

// Each call asks the application-wide LegacyDatabases, so nothing is looked up until a switch
// needs it.
const Provider<LegacyFinder> legacyTolvaDbFinderProvider(QStringLiteral("legacyTolvaDbFinderProvider"), [](Ref &) {
    return LegacyFinder([](const Course &course) { return LegacyDatabases::application().findLegacyTolvaDbs(course); });
});

namespace {
// The switcher outlived by one of its running steps (the container went away).
[[noreturn]] void throwSwitcherGone()
{
    throw StateError(QStringLiteral("changement de cours interrompu : état détruit"));
}

// Runs one queued step once `previous` completes. `result` carries the step's outcome back to its
// caller, and `chainEnd` is the link that the next queued step waits on.
QCoro::Task<void> runQueuedStep(OneShot<> previous, OneShot<> chainEnd, OneShot<> result,
                                std::function<QCoro::Task<void>()> step, std::weak_ptr<int> alive)
{
    co_await previous.ready();
    std::exception_ptr error;
    try {
        // A switcher destroyed while this step waited in the queue fails the step without running
        // it.
        if (alive.expired())
            throwSwitcherGone();
        co_await step();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        result.fail(error);
    else
        result.set();
    // The chain goes on after a failure: a failed switch never blocks the next one.
    chainEnd.set();
}
} // namespace

LanguageSwitcher::LanguageSwitcher()
{
    // The chain starts completed, so the first enqueued step runs without waiting.
    _chainEnd.set();
}

LanguageSwitcher::~LanguageSwitcher() = default;

QCoro::Task<SwitcherIdle> LanguageSwitcher::build()
{
    co_return SwitcherIdle{};
}

ProviderContainer &LanguageSwitcher::container()
{
    return ref().container();
}

void LanguageSwitcher::setProgress(LanguageSwitchPhase phase, std::optional<double> fraction)
{
    container().readNotifier(languageSwitchProgressProvider).set(phase, fraction);
}

QCoro::Task<void> LanguageSwitcher::enqueue(std::function<QCoro::Task<void>()> step)
{
    // The old end becomes this step's `previous`, and a fresh end is passed to the step to set.
    // Example: with A then B enqueued, B waits on the end that A sets, so steps run in call order.
    const OneShot<> previous = std::exchange(_chainEnd, OneShot<>());
    OneShot<> result;
    // Started detached so the step runs on its own; the caller only awaits `result`.
    startDetached(runQueuedStep(previous, _chainEnd, result, std::move(step), _alive));
    co_await result.wait();
}

QCoro::Task<void> LanguageSwitcher::switchTo(Course course)
{
    co_await enqueue([this, course] { return runSwitch(course); });
}

QCoro::Task<void> LanguageSwitcher::switchInterface(QString ui)
{
    // Queued with the course switches: an interface change during a switch would install its
    // content into the database that the switch is about to retire, and both move the one
    // progress provider.
    co_await enqueue([this, ui] { return runInterfaceSwitch(ui); });
}

QCoro::Task<void> LanguageSwitcher::runSwitch(Course course)
{
    // Switching to the course already current returns before any loading state is set.
    if (container().read(courseProvider) == course)
        co_return;
    co_await runLoading([this, course] { return switchBody(course); });
}

QCoro::Task<void> LanguageSwitcher::runLoading(std::function<QCoro::Task<void>()> body)
{
    // Taken before the body runs, because the switcher may be destroyed while the body is awaited.
    std::weak_ptr<int> alive = _alive;
    setState(AsyncValue<SwitcherIdle>::loading());
    std::exception_ptr error;
    try {
        co_await body();
    } catch (...) {
        error = std::current_exception();
    }
    // A destroyed switcher throws here instead of touching its state, and any error from the body
    // is dropped.
    if (alive.expired())
        throwSwitcherGone();
    // Progress goes back to idle on success and on failure, before the state reports the outcome.
    setProgress(LanguageSwitchPhase::idle);
    if (error) {
        setState(AsyncValue<SwitcherIdle>::error(error));
        // The error is both kept in the notifier's state and rethrown to the enqueued caller.
        std::rethrow_exception(error);
    }
    setData(SwitcherIdle{});
}

// The course's content, the download's share shown as progress while the switcher lives.
QCoro::Task<QString> LanguageSwitcher::fetchContent(std::shared_ptr<LanguageContentCache> cache, Course course,
                                                    QString translation)
{
    setProgress(LanguageSwitchPhase::downloading);
    std::weak_ptr<int> alive = _alive;
    DownloadProgress onProgress = [this, alive](qint64 received, qint64 total) {
        // Fractions are reported only when the total is known and the switcher still exists.
        // Example: 3,000,000 of 4,000,000 bytes gives 0.75.
        if (!alive.expired() && total > 0)
            setProgress(LanguageSwitchPhase::downloading, double(received) / double(total));
    };
    co_return co_await cache->contentJson(std::move(course), std::move(onProgress), std::move(translation));
}

QCoro::Task<void> LanguageSwitcher::switchBody(Course course)
{
    std::weak_ptr<int> alive = _alive;
    const auto checkAlive = [&alive] {
        if (alive.expired())
            throwSwitcherGone();
    };
    ProviderContainer &c = container();
    // Lets the error path tell whether the container was deleted during an await.
    QPointer<ProviderContainer> guard(&c);
    const auto store = c.read(globalParamStoreProvider);
    const LanguageChoiceKeys languages(*store);
    const LegacyFinder finder = c.read(legacyTolvaDbFinderProvider);
    const auto cache = c.read(languageContentCacheProvider);
    const QString currentUi = uiLanguageCode(c.read(appLocaleProvider));
    const QString target = course.language;

    // The interface the learner last used with this language, if this course offers it.
    const std::optional<QString> stored = co_await languages.uiForTarget(target);
    checkAlive();
    // Example: with a stored interface that the course offers, that interface is used; with no
    // stored interface, the current one is used.
    const QString preferred = stored && isValidUiForCourse(*stored, course) ? *stored : currentUi;
    // Nobody learns the interface language itself.
    const QString candidate = preferred == target ? uiLanguageCode(defaultUiLocaleFor(currentUi, target)) : preferred;
    QString ui = candidate;
    // An interface the course does not offer falls back to the course's first selectable one; with
    // none selectable, the candidate stays.
    if (!isValidUiForCourse(candidate, course)) {
        const auto selectable = selectableUiLocalesFor(course);
        if (!selectable.isEmpty())
            ui = uiLanguageCode(selectable.front());
    }
    // An interface fit for the language but not offered by this (specialised) course.
    const bool storedApplies = stored && isValidUiFor(*stored, target) && !isValidUiForCourse(*stored, course);
    // Set when the stored interface or the candidate suits the language but not this course; the
    // chosen `ui` is then written as the language's interface.
    const bool remember = storedApplies || (isValidUiFor(candidate, target) && !isValidUiForCourse(candidate, course));
    // Content comes in the translation of the chosen interface, not of the target language.
    const QString translation = contentLanguageCode(ui);

    const QString json = co_await fetchContent(cache, course, translation);
    checkAlive();

    DbHolder &holder = c.readNotifier(databaseHolderProvider);
    // Databases retired earlier are closed before the new one is opened.
    const Completion closing = holder.closeRetired();
    co_await closing.wait();
    checkAlive();

    // Until holder.swap succeeds, the old database stays current and the error path closes this
    // one.
    AppDatabasePtr opened = std::make_shared<AppDatabase>(openAppDatabaseExecutor(course.code()));
    std::exception_ptr error;
    try {
        setProgress(LanguageSwitchPhase::applying);
        std::exception_ptr installError;
        try {
            co_await switchLanguageContent(opened, json.toUtf8(), contentLanguageCode(target), translation);
        } catch (...) {
            installError = std::current_exception();
        }
        // Only a failed install drops the cached file, so that content is downloaded again next
        // time; later failures keep the file.
        if (installError) {
            cache->forget(course, translation);
            std::rethrow_exception(installError);
        }
        checkAlive();
        co_await importLegacyProgressionIfAny(opened, course, store, translation, finder);
        checkAlive();
        co_await reconcileDatabaseIdentity(opened, *store);
        checkAlive();

        // From here the new database is current, even when the swap's close of the database
        // retired earlier fails.
        co_await holder.swap(opened);
        checkAlive();
        co_await languages.setCurrentCourse(course);
        checkAlive();
        // The course provider moves only after the course is stored.
        c.readNotifier(courseProvider).set(course);
        if (ui != currentUi)
            c.readNotifier(appLocaleProvider).set(QLocale(ui));
        if (ui != currentUi || courseInterfaces(course)) {
            co_await languages.setUiLanguage(ui);
            checkAlive();
        }
        if (remember) {
            co_await languages.setUiForTarget(target, ui);
        } else if (!stored) {
            // The interface in use before the switch becomes this language's remembered one.
            co_await languages.setUiForTarget(target, currentUi);
        }
        checkAlive();
        const CourseSwitchHooks hooks = c.read(courseSwitchHooksProvider);
        // A failing hook fails the switch although the database and the course have already
        // changed.
        co_await hooks.followCourse(c, target);
        checkAlive();
        hooks.dropCourseContent(c);
        c.readNotifier(courseSwitchedProvider).publish();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;

    // True when the new database became current before the failure. The alive and guard checks
    // keep a gone switcher or container from being used.
    const bool swapped = !alive.expired() && guard && holder.current() == opened;
    if (swapped) {
        // The new database is current and stays open; what follows the course must follow it.
        c.readNotifier(courseProvider).set(course);
        c.read(courseSwitchHooksProvider).dropCourseContent(c);
    } else {
        // When the swap did not happen, the new database is closed and the old one stays current.
        // A failed close is only logged, so the original error is the one rethrown.
        try {
            co_await opened->close();
        } catch (...) {
            logWarn(QStringLiteral("language"), QStringLiteral("fermeture de la base du cours abandonné échouée"));
        }
    }
    std::rethrow_exception(error);
}

QCoro::Task<void> LanguageSwitcher::runInterfaceSwitch(QString ui)
{
    ProviderContainer &c = container();
    const QString currentUi = uiLanguageCode(c.read(appLocaleProvider));
    // The same interface returns without a loading state. An interface the course does not offer
    // is logged and refused without an error to the caller.
    if (ui == currentUi)
        co_return;
    const Course course = c.read(courseProvider);
    if (!isValidUiForCourse(ui, course)) {
        logWarn(QStringLiteral("language"), QStringLiteral("interface ") + ui + QStringLiteral(" refusée pour le cours ") + course.toString());
        co_return;
    }
    co_await runLoading([this, ui] { return interfaceBody(ui); });
}

QCoro::Task<void> LanguageSwitcher::interfaceBody(QString ui)
{
    std::weak_ptr<int> alive = _alive;
    const auto checkAlive = [&alive] {
        if (alive.expired())
            throwSwitcherGone();
    };
    ProviderContainer &c = container();
    const Course course = c.read(courseProvider);
    const LanguageChoiceKeys languages(*c.read(globalParamStoreProvider));
    const auto cache = c.read(languageContentCacheProvider);
    // The current database is kept: only its content is reinstalled in the new translation.
    const AppDatabasePtr db = c.read(appDatabaseProvider);
    const QString translation = contentLanguageCode(ui);

    const QString json = co_await fetchContent(cache, course, translation);
    checkAlive();
    setProgress(LanguageSwitchPhase::applying);
    // Unlike a course switch, a failed install here leaves the cached file in place.
    co_await switchLanguageContent(db, json.toUtf8(), contentLanguageCode(course.language), translation);
    checkAlive();
    co_await languages.setUiLanguage(ui);
    co_await languages.setUiForTarget(course.language, ui);
    checkAlive();
    // The locale is set last, after the content and both stored choices are written.
    c.readNotifier(appLocaleProvider).set(QLocale(ui));
    c.read(courseSwitchHooksProvider).dropCourseContent(c);
}

QCoro::Task<bool> LanguageSwitcher::ensureTarget(Course course)
{
    std::weak_ptr<int> alive = _alive;
    // Waits up to 600 x 100 ms, about a minute, for a running switch to end.
    for (int waits = 0; waits < 600 && isLoading(); ++waits) {
        co_await delay(100);
        if (alive.expired())
            throwSwitcherGone();
    }
    // If a switch is still loading after the wait, nothing is queued, and the answer only tells
    // whether the current course already matches.
    if (!isLoading() && container().read(courseProvider) != course) {
        co_await switchTo(course);
        if (alive.expired())
            throwSwitcherGone();
    }
    // The answer is read again, so a switch that failed or changed nothing answers false.
    co_return container().read(courseProvider) == course;
}

const AsyncNotifierProvider<LanguageSwitcher> languageSwitcherProvider(QStringLiteral("languageSwitcherProvider"));

} // namespace tolva
