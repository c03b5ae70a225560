#include "features/languages/language_providers.h"

#include "core/account/credential_store.h"
#include "core/app_config_providers.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/database/db_holder.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "core/storage/global_param_store.h"
#include "features/languages/course_switch_hooks.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"

namespace tolva {

const NotifierProvider<LanguageSwitchProgressNotifier> languageSwitchProgressProvider(QStringLiteral("languageSwitchProgressProvider"));
const NotifierProvider<CourseSwitched> courseSwitchedProvider(QStringLiteral("courseSwitchedProvider"));

const Provider<std::shared_ptr<LanguageContentCache>> languageContentCacheProvider(
    QStringLiteral("languageContentCacheProvider"), [](Ref &) {
        ContentDownloader download = [](QUrl url, DownloadProgress onProgress, qint64 limitMs) {
            return downloadContent(std::move(url), std::move(onProgress), limitMs, limitMs);
        };
        return std::make_shared<LanguageContentCache>(std::move(download), [] { return dirs::applicationSupport(); });
    });

const Provider<LegacyFinder> legacyTolvaDbFinderProvider(QStringLiteral("legacyTolvaDbFinderProvider"), [](Ref &) {
    return LegacyFinder([](const Course &course) { return LegacyDatabases::application().findLegacyTolvaDbs(course); });
});

namespace {
// The switcher outlived by one of its running steps (the container went away).
[[noreturn]] void throwSwitcherGone()
{
    throw StateError(QStringLiteral("changement de cours interrompu : état détruit"));
}

QCoro::Task<void> runQueuedStep(OneShot<> previous, OneShot<> chainEnd, OneShot<> result,
                                std::function<QCoro::Task<void>()> step, std::weak_ptr<int> alive)
{
    co_await previous.ready();
    std::exception_ptr error;
    try {
        if (alive.expired())
            throwSwitcherGone();
        auto running = step();
        co_await std::move(running);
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
    const OneShot<> previous = std::exchange(_chainEnd, OneShot<>());
    OneShot<> result;
    startDetached(runQueuedStep(previous, _chainEnd, result, std::move(step), _alive));
    auto waiting = result.wait();
    co_await std::move(waiting);
}

QCoro::Task<void> LanguageSwitcher::switchTo(Course course)
{
    auto queued = enqueue([this, course] { return runSwitch(course); });
    co_await std::move(queued);
}

QCoro::Task<void> LanguageSwitcher::switchInterface(QString ui)
{
    // Queued with the course switches: an interface change during a switch would install its
    // content into the database that the switch is about to retire, and both move the one
    // progress provider.
    auto queued = enqueue([this, ui] { return runInterfaceSwitch(ui); });
    co_await std::move(queued);
}

QCoro::Task<void> LanguageSwitcher::runSwitch(Course course)
{
    if (container().read(courseProvider) == course)
        co_return;
    auto running = runLoading([this, course] { return switchBody(course); });
    co_await std::move(running);
}

QCoro::Task<void> LanguageSwitcher::runLoading(std::function<QCoro::Task<void>()> body)
{
    std::weak_ptr<int> alive = _alive;
    setState(AsyncValue<SwitcherIdle>::loading());
    std::exception_ptr error;
    try {
        auto running = body();
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.expired())
        throwSwitcherGone();
    setProgress(LanguageSwitchPhase::idle);
    if (error) {
        setState(AsyncValue<SwitcherIdle>::error(error));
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
    QPointer<ProviderContainer> guard(&c);
    const auto store = c.read(globalParamStoreProvider);
    const LegacyFinder finder = c.read(legacyTolvaDbFinderProvider);
    const auto cache = c.read(languageContentCacheProvider);
    const QString currentUi = uiLanguageCode(c.read(appLocaleProvider));
    const QString target = course.language;

    // The interface the learner last used with this language, if this course offers it.
    auto readingStored = store->uiForTarget(target);
    const std::optional<QString> stored = co_await std::move(readingStored);
    checkAlive();
    const QString preferred = stored && isValidUiForCourse(*stored, course) ? *stored : currentUi;
    // Nobody learns the interface language itself.
    const QString candidate = preferred == target ? uiLanguageCode(defaultUiLocaleFor(currentUi, target)) : preferred;
    QString ui = candidate;
    if (!isValidUiForCourse(candidate, course)) {
        const auto selectable = selectableUiLocalesFor(course);
        if (!selectable.isEmpty())
            ui = uiLanguageCode(selectable.front());
    }
    // An interface fit for the language but not offered by this (specialised) course.
    const bool storedApplies = stored && isValidUiFor(*stored, target) && !isValidUiForCourse(*stored, course);
    const bool remember = storedApplies || (isValidUiFor(candidate, target) && !isValidUiForCourse(candidate, course));
    const QString translation = contentLanguageCode(ui);

    auto fetching = fetchContent(cache, course, translation);
    const QString json = co_await std::move(fetching);
    checkAlive();

    DbHolder &holder = c.readNotifier(databaseHolderProvider);
    const Completion closing = holder.closeRetired();
    auto closed = closing.wait();
    co_await std::move(closed);
    checkAlive();

    AppDatabasePtr opened = std::make_shared<AppDatabase>(openAppDatabaseExecutor(course.code()));
    std::exception_ptr error;
    try {
        setProgress(LanguageSwitchPhase::applying);
        std::exception_ptr installError;
        try {
            auto installing = switchLanguageContent(opened, json.toUtf8(), contentLanguageCode(target), translation);
            co_await std::move(installing);
        } catch (...) {
            installError = std::current_exception();
        }
        if (installError) {
            cache->forget(course, translation);
            std::rethrow_exception(installError);
        }
        checkAlive();
        auto importing = importLegacyProgressionIfAny(opened, course, store, translation, finder);
        co_await std::move(importing);
        checkAlive();
        auto reconciling = reconcileDatabaseIdentity(opened, *store);
        co_await std::move(reconciling);
        checkAlive();

        // From here the new database is current, even when the swap's close of the database
        // retired earlier fails.
        auto swapping = holder.swap(opened);
        co_await std::move(swapping);
        checkAlive();
        auto writingCourse = store->setCurrentCourse(course);
        co_await std::move(writingCourse);
        checkAlive();
        c.readNotifier(courseProvider).set(course);
        if (ui != currentUi)
            c.readNotifier(appLocaleProvider).set(QLocale(ui));
        if (ui != currentUi || courseInterfaces(course)) {
            auto writing = store->setUiLanguage(ui);
            co_await std::move(writing);
            checkAlive();
        }
        if (remember) {
            auto writing = store->setUiForTarget(target, ui);
            co_await std::move(writing);
        } else if (!stored) {
            // The interface in use before the switch becomes this language's remembered one.
            auto writing = store->setUiForTarget(target, currentUi);
            co_await std::move(writing);
        }
        checkAlive();
        const CourseSwitchHooks hooks = c.read(courseSwitchHooksProvider);
        auto moving = hooks.followCourse(c, target);
        co_await std::move(moving);
        checkAlive();
        hooks.dropCourseContent(c);
        c.readNotifier(courseSwitchedProvider).publish();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;

    const bool swapped = !alive.expired() && guard && holder.current() == opened;
    if (swapped) {
        // The new database is current and stays open; what follows the course must follow it.
        c.readNotifier(courseProvider).set(course);
        c.read(courseSwitchHooksProvider).dropCourseContent(c);
    } else {
        try {
            auto closingOpened = opened->close();
            co_await std::move(closingOpened);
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
    if (ui == currentUi)
        co_return;
    const Course course = c.read(courseProvider);
    if (!isValidUiForCourse(ui, course)) {
        logWarn(QStringLiteral("language"), QStringLiteral("interface ") + ui + QStringLiteral(" refusée pour le cours ") + course.toString());
        co_return;
    }
    auto running = runLoading([this, ui] { return interfaceBody(ui); });
    co_await std::move(running);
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
    const auto store = c.read(globalParamStoreProvider);
    const auto cache = c.read(languageContentCacheProvider);
    const AppDatabasePtr db = c.read(appDatabaseProvider);
    const QString translation = contentLanguageCode(ui);

    auto fetching = fetchContent(cache, course, translation);
    const QString json = co_await std::move(fetching);
    checkAlive();
    setProgress(LanguageSwitchPhase::applying);
    auto installing = switchLanguageContent(db, json.toUtf8(), contentLanguageCode(course.language), translation);
    co_await std::move(installing);
    checkAlive();
    auto writingUi = store->setUiLanguage(ui);
    co_await std::move(writingUi);
    auto writingTarget = store->setUiForTarget(course.language, ui);
    co_await std::move(writingTarget);
    checkAlive();
    c.readNotifier(appLocaleProvider).set(QLocale(ui));
    c.read(courseSwitchHooksProvider).dropCourseContent(c);
}

QCoro::Task<bool> LanguageSwitcher::ensureTarget(Course course)
{
    std::weak_ptr<int> alive = _alive;
    for (int waits = 0; waits < 600 && isLoading(); ++waits) {
        auto waiting = delay(100);
        co_await std::move(waiting);
        if (alive.expired())
            throwSwitcherGone();
    }
    if (!isLoading() && container().read(courseProvider) != course) {
        auto switching = switchTo(course);
        co_await std::move(switching);
        if (alive.expired())
            throwSwitcherGone();
    }
    co_return container().read(courseProvider) == course;
}

const AsyncNotifierProvider<LanguageSwitcher> languageSwitcherProvider(QStringLiteral("languageSwitcherProvider"));

} // namespace tolva
