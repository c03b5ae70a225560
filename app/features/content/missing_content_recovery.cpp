/*
 * Re-downloads a course's content when the open course database holds no cards. recoverIfMissing
 * lets concurrent callers share one pending run through a OneShot. run executes detached and calls
 * recoverOnce, which skips during a course switch, checks for cards, forces updateContentIfStale
 * with downloads capped at 45 seconds, checks again and reports success through onRecovered. The
 * provider builds the object once, with callbacks that read the context and the database providers
 * at each use, so each attempt uses the course open at that moment.
 */
#include "features/content/missing_content_recovery.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/content/content_download.h"
#include "features/content/content_store.h"
#include "features/content/content_update.h"
#include "core/database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"

#include <algorithm>

namespace tolva {

namespace {
const QString kTag = QStringLiteral("content");
// 45000 ms caps each whole download. With a total limit of 60000 the download gets 45000, and with
// 20000 it keeps 20000.
constexpr qint64 kRecoveryDownloadLimitMs = 45000;

// Each whole download is limited; the limit closes the connection rather than leaving it to
// run on alone.
QCoro::Task<ContentFile> recoveryFetch(QUrl url, qint64 totalLimitMs)
{
    return downloadContentFile(std::move(url), {}, kContentDownloadTimeoutMs, std::min(totalLimitMs, kRecoveryDownloadLimitMs));
}

QCoro::Task<void> recoveryUpdate(AppDatabasePtr db, Course course, QString translation, QString storeBase)
{
    // Passing force as true skips the 48-hour wait and the stamp comparison. A stamp later than
    // the server's date is still refused.
    ContentFetch fetch = recoveryFetch;
    co_await updateContentIfStale(std::move(db), std::move(course), true, std::move(translation), std::move(storeBase),
                                  std::move(fetch));
}
} // namespace

const Provider<ContentRecoveryContext> contentRecoveryContextProvider(QStringLiteral("contentRecoveryContextProvider"), [](Ref &) {
    // With this context, no switch is ever in progress, recovery has no follow-up and the
    // translation is "fr".
    return ContentRecoveryContext{[] {}, [] { return false; }, [] { return QStringLiteral("fr"); }};
});

MissingContentRecovery::MissingContentRecovery(std::function<bool()> switchInProgress,
                                               std::function<ContentRecoverySteps()> steps,
                                               std::function<void()> onRecovered)
    : _switchInProgress(std::move(switchInProgress))
    , _steps(std::move(steps))
    , _onRecovered(std::move(onRecovered))
{
}

MissingContentRecovery::~MissingContentRecovery() = default;

QCoro::Task<bool> MissingContentRecovery::recoverIfMissing()
{
    // A caller arriving while a run is pending waits for that run's result, so no second download
    // starts.
    if (_running)
        return _running->wait();
    // The recovery may end before run() returns (nothing to wait for): keep our own copy.
    const OneShot<bool> flight;
    _running = flight;
    startDetached(run(flight));
    return flight.wait();
}

QCoro::Task<void> MissingContentRecovery::run(OneShot<bool> flight)
{
    // When the object is destroyed during the run, alive expires and _running is left alone, while
    // flight, held by value, is still set.
    std::weak_ptr<int> alive = _alive;
    const bool result = co_await recoverOnce(_switchInProgress, _steps, _onRecovered);
    // Only the run that is still registered clears _running.
    if (!alive.expired() && _running == flight)
        _running.reset();
    flight.set(result);
}

QCoro::Task<bool> MissingContentRecovery::recoverOnce(std::function<bool()> switchInProgress,
                                                      std::function<ContentRecoverySteps()> makeSteps,
                                                      std::function<void()> onRecovered)
{
    try {
        // During a switch it reports false without touching the database.
        if (switchInProgress && switchInProgress())
            co_return false;
        // The steps are built anew for each attempt, so they use the database and course open at
        // that moment.
        const ContentRecoverySteps steps = makeSteps();
        if (co_await steps.hasContent())
            co_return true;
        logInfo(kTag, QStringLiteral("Course without content: downloading it (#914)"));
        co_await steps.update();
        // Success is judged by the card table itself, because a document with no cards would pass
        // the update and still leave the course empty.
        const bool present = co_await steps.hasContent();
        if (present && onRecovered)
            onRecovered();
        co_return present;
    } catch (...) {
        logWarn(kTag, QStringLiteral("Content still missing: ") + describeError(std::current_exception()).text);
        co_return false;
    }
}

const Provider<std::shared_ptr<MissingContentRecovery>> missingContentRecoveryProvider(
    QStringLiteral("missingContentRecoveryProvider"), [](Ref &ref) {
        // Created once per container: the context's callbacks are read again at each use.
        QPointer<ProviderContainer> container = &ref.container();
        auto context = [container]() -> ContentRecoveryContext {
            if (!container)
                throw StateError(QStringLiteral("state container gone"));
            return container->read(contentRecoveryContextProvider);
        };
        auto steps = [container, context]() -> ContentRecoverySteps {
            // context runs before container is dereferenced, so a destroyed container throws here
            // first.
            const QString translation = context().translationLanguage();
            AppDatabasePtr db = container->read(appDatabaseProvider);
            const Course course = container->read(courseProvider);
            const QString storeBase = container->read(contentStoreBaseProvider);
            return ContentRecoverySteps{
                [db] { return courseHasContent(db); },
                [db, course, translation, storeBase] { return recoveryUpdate(db, course, translation, storeBase); },
            };
        };
        // onRecovered checks the container itself, so it does nothing once the container is gone
        // rather than throwing.
        return std::make_shared<MissingContentRecovery>([context] { return context().switchInProgress(); }, steps, [container, context] {
            if (container)
                context().onRecovered();
        });
    });

} // namespace tolva
