/*
 * Turns a session's statistics into achievements and scores, sends them to the game service, and
 * runs the learner's switch and the opening of the leaderboards. reportSession chains reports
 * through a OneShot so each one waits for the one before it. runReport then checks the switch and
 * signs in, loads the stats, and sends the unlocks and scores one by one. For a review it also
 * adds the reviewed count to the player's current total. Exceptions derived from std::exception
 * are logged in gameCenterQuietly or in the stats and settings readers, and end only that step.
 * The GameCenter notifier reads the switch from the settings and is rebuilt after setEnabled
 * writes it.
 */
#include "features/game_center/game_center_reporter.h"

#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"

#include <cmath>

namespace tolva {

namespace {
const QString kGameCenterTag = QStringLiteral("game_center");

QString gameCenterErrorText(std::exception_ptr error)
{
    return describeError(error).text;
}

// Runs one call to the service; an exception is logged and goes no further.
QCoro::Task<void> gameCenterQuietly(QString label, QCoro::Task<void> action)
{
    std::exception_ptr failure;
    // Only std::exception and its subclasses are caught here; anything else propagates to the
    // awaiting report.
    try {
        co_await std::move(action);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (failure)
        logInfo(kGameCenterTag, label + QStringLiteral(" failed: ") + gameCenterErrorText(failure));
}
} // namespace

namespace game_center_ids {
// Example: threshold 25 gives "grp.test.quendrel.learn.25cards"; the threshold tables in the
// header decide which identifiers exist.
QString cardsAchievement(int threshold)
{
    return QStringLiteral("grp.test.quendrel.learn.%1cards").arg(threshold);
}
QString streakAchievement(int threshold)
{
    return QStringLiteral("grp.test.quendrel.learn.streak.%1days").arg(threshold);
}
} // namespace game_center_ids

// Example: a review with known 30, bestStreak 3, cardsByDay 2.34, mature 0 and weekly 12 unlocks
// card thresholds 5, 10 and 25 and streak thresholds 2 and 3. It scores cardsKnown 30,
// dailyAverage 23, bestStreak 3 and weeklyReviewed 12; mature is left out at 0.
GameCenterReport sessionReport(GameCenterSession session, const GameCenterStats &stats)
{
    namespace ids = game_center_ids;
    GameCenterReport report;
    if (stats.known > 0)
        for (int t : ids::cardThresholds)
            if (stats.known >= t)
                report.achievements.push_back(ids::cardsAchievement(t));
    for (int t : ids::streakThresholds)
        if (stats.bestStreak >= t)
            report.achievements.push_back(ids::streakAchievement(t));
    // cardsKnown and the weekly score are always sent, even at 0; the daily average and mature
    // count only when positive, and the best streak only above 1.
    report.scores.emplace_back(ids::cardsKnown, stats.known);
    if (stats.cardsByDay > 0)
        report.scores.emplace_back(ids::dailyAverage, qint64(std::round(stats.cardsByDay * 10)));
    if (stats.mature > 0)
        report.scores.emplace_back(ids::cardsMature, stats.mature);
    if (stats.bestStreak > 1)
        report.scores.emplace_back(ids::bestStreak, stats.bestStreak);
    report.scores.emplace_back(session == GameCenterSession::review ? ids::weeklyReviewed : ids::weeklyLearned, stats.weekly);
    return report;
}

GameCenterReporter::GameCenterReporter(bool available, SettingsRepositoryPtr settings, std::shared_ptr<GameCenterService> service)
    : _available(available)
    , _settings(std::move(settings))
    , _service(std::move(service))
{
}

QCoro::Task<void> GameCenterReporter::reportSession(GameCenterSession session, GameCenterStatsLoader loadStats, int reviewedCount)
{
    // A shared owner held for the coroutine's whole run, so the reporter outlives a provider that
    // replaces it mid-report.
    const std::shared_ptr<GameCenterReporter> keepAlive = shared_from_this();
    // The reviewed-cards total is read, then written: a report waits for the one before it.
    const std::optional<OneShot<>> previous = _lastReport;
    OneShot<> done;
    _lastReport = done;
    if (previous)
        co_await previous->ready();
    std::exception_ptr failure;
    try {
        co_await runReport(session, std::move(loadStats), reviewedCount);
    } catch (...) {
        failure = std::current_exception();
    }
    // Set even when the report failed, so the next report is not left waiting; the failure is
    // rethrown only afterwards.
    done.set();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> GameCenterReporter::runReport(GameCenterSession session, GameCenterStatsLoader loadStats, int reviewedCount)
{
    // Without the service, with the switch off, or without a signed-in player, no stats are read
    // and nothing is sent.
    if (!co_await signInWhenEnabled())
        co_return;
    std::optional<GameCenterStats> stats;
    std::exception_ptr failure;
    bool closed = false;
    try {
        stats = co_await loadStats();
    } catch (const StateError &) {
        failure = std::current_exception();
        closed = true;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (failure) {
        logWarn(kGameCenterTag, (closed ? QStringLiteral("database closed, nothing sent: ") : QStringLiteral("stats unreadable, nothing sent: "))
                                    + gameCenterErrorText(failure));
        co_return;
    }
    const GameCenterReport report = sessionReport(session, *stats);
    // Each unlock and score is awaited in turn, and a failure of one is logged without stopping
    // the rest.
    for (const QString &id : report.achievements) {
        co_await gameCenterQuietly(QStringLiteral("unlock ") + id, _service->unlock(id));
    }
    for (const auto &[id, value] : report.scores) {
        co_await gameCenterQuietly(QStringLiteral("submit ") + id, _service->submitScore(id, value));
    }
    // Only a review adds to the running reviewed-cards total; a learning session sends its weekly
    // score alone.
    if (session == GameCenterSession::review) {
        co_await addReviewedCards(reviewedCount);
    }
}

QCoro::Task<void> GameCenterReporter::addReviewedCards(int count)
{
    // A zero or negative count changes nothing and skips the read.
    if (count <= 0)
        co_return;
    const QString id = game_center_ids::cardsReviewed;
    std::optional<qint64> current;
    std::exception_ptr failure;
    try {
        // The new total is the current score plus the count: 120 stored and 15 reviewed submits
        // 135. When the current score cannot be read, nothing is submitted rather than a total
        // from an unknown base.
        current = co_await _service->playerScore(id);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (failure) {
        logWarn(kGameCenterTag, QStringLiteral("no current ") + id + QStringLiteral(" score, nothing sent: ") + gameCenterErrorText(failure));
        co_return;
    }
    co_await gameCenterQuietly(QStringLiteral("submit ") + id, _service->submitScore(id, *current + count));
}

QCoro::Task<bool> GameCenterReporter::enabled()
{
    std::exception_ptr failure;
    bool closed = false;
    try {
        // Any read failure counts as the switch being off.
        co_return co_await _settings->gameServicesEnabled();
    } catch (const StateError &) {
        failure = std::current_exception();
        closed = true;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    logWarn(kGameCenterTag, (closed ? QStringLiteral("database closed: ") : QStringLiteral("setting unreadable: ")) + gameCenterErrorText(failure));
    co_return false;
}

QCoro::Task<bool> GameCenterReporter::signIn()
{
    if (!_available)
        co_return false;
    std::exception_ptr failure;
    try {
        // withTimeout limits the service's sign-in to kGameCenterSignInLimitMs; an exception
        // derived from std::exception is logged and gives false.
        co_return co_await withTimeout(_service->signIn(), kGameCenterSignInLimitMs);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    logInfo(kGameCenterTag, QStringLiteral("not signed in: ") + gameCenterErrorText(failure));
    co_return false;
}

QCoro::Task<bool> GameCenterReporter::signInWhenEnabled()
{
    // Checked before the setting is read, so a build without the service never touches the
    // settings.
    if (!_available)
        co_return false;
    if (!co_await enabled())
        co_return false;
    co_return co_await signIn();
}

QCoro::Task<void> GameCenterReporter::signInIfEnabled()
{
    const std::shared_ptr<GameCenterReporter> keepAlive = shared_from_this();
    co_await signInWhenEnabled();
}

QCoro::Task<bool> GameCenterReporter::openLeaderboards()
{
    // Unlike a report, this signs in without checking the switch; GameCenter::open turns the
    // switch on first.
    if (!co_await signIn())
        co_return false;
    // A failure to show the page is only logged; true still means a player signed in.
    co_await gameCenterQuietly(QStringLiteral("open"), _service->showLeaderboards());
    co_return true;
}

QCoro::Task<void> signInIfEnabled(std::shared_ptr<GameCenterReporter> reporter)
{
    co_await reporter->signInIfEnabled();
}

bool gameCenterAvailable(Ref &ref)
{
    // The build's switch, and a platform that has the service.
    return ref.watch(appConfigProvider).gameCenterEnabled && ref.watch(gameCenterServiceProvider)->available();
}

const Provider<bool> gameCenterAvailableProvider(QStringLiteral("gameCenterAvailableProvider"), [](Ref &ref) { return gameCenterAvailable(ref); });

// A new reporter is made when availability, the settings repository or the service changes; a
// running report keeps its old reporter through shared_from_this.
const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider(QStringLiteral("gameCenterReporterProvider"), [](Ref &ref) {
    return std::make_shared<GameCenterReporter>(ref.watch(gameCenterAvailableProvider), ref.watch(settingsRepositoryProvider),
                                                ref.watch(gameCenterServiceProvider));
});

QCoro::Task<bool> GameCenter::build()
{
    // Without the service the switch reads false, and no table is watched.
    if (!ref().watch(gameCenterAvailableProvider))
        co_return false;
    // Ties the value to the "variable" table so that a change there can rebuild it.
    watchTables(ref(), {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref().watch(settingsRepositoryProvider);
    co_return co_await settings->gameServicesEnabled();
}

QCoro::Task<void> GameCenter::setEnabled(bool enabled)
{
    // The container is held through a QPointer and the notifier through a weak pointer to _alive,
    // because either may go away while the setting is written and the sign-in waits; the rebuild
    // is then skipped.
    QPointer<ProviderContainer> c(&ref().container());
    const std::weak_ptr<int> alive = _alive;
    const SettingsRepositoryPtr settings = c->read(settingsRepositoryProvider);
    const auto reporter = c->read(gameCenterReporterProvider);
    co_await settings->setVariableBool(settings_keys::gameServicesEnabled, enabled);
    if (enabled) {
        co_await reporter->signIn();
    }
    if (alive.expired() || !c)
        co_return;
    // Invalidating and then awaiting the provider rebuilds the value from the stored setting
    // before the setter returns.
    c->invalidate(gameCenterProvider);
    co_await c->readFuture(gameCenterProvider);
}

QCoro::Task<bool> GameCenter::open()
{
    QPointer<ProviderContainer> c(&ref().container());
    const auto reporter = c->read(gameCenterReporterProvider);
    // An unavailable build returns false before the switch is touched.
    if (!reporter->available())
        co_return false;
    // Opening the leaderboards turns the switch on when it is off.
    if (!co_await reporter->settings()->gameServicesEnabled()) {
        co_await reporter->settings()->setVariableBool(settings_keys::gameServicesEnabled, true);
    }
    co_return co_await reporter->openLeaderboards();
}

const AsyncNotifierProvider<GameCenter> gameCenterProvider(QStringLiteral("gameCenterProvider"));

QCoro::Task<bool> openGameCenter(ProviderContainer *container)
{
    // A null container gives false, and the caller then explains how to sign in.
    if (!container)
        co_return false;
    co_return co_await container->readNotifier(gameCenterProvider).open();
}

} // namespace tolva
