/*
 * Works out how many cards a review session takes and tracks whether the one-hour review quota is
 * used. reviewSessionCapProvider clamps a stored cap. reviewBatchProvider combines that cap with
 * the prototype flag, the quota state and the last review date, and lowers the batch to 20 after a
 * break. ReviewQuotaUsed starts false and, on its first build, starts a detached restore from the
 * stored timestamp. markUsed and reset set the state at once and then persist it, and the shared
 * _touched flag makes a late restore give way to them.
 */
#include "features/learning_screens/review_quota.h"

#include "core/async.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/telemetry/prototype_flags.h"
#include "features/course_database/settings_repository.h"

namespace tolva {

namespace {
// Serves both as the default cap and as its upper bound.
constexpr int kDefaultCap = 50;
constexpr int kBatchAfterBreak = 20;
// One hour in milliseconds: 60 × 60 × 1000.
constexpr qint64 kQuotaMs = 3600000;

// Gives nullopt when there is no text or when it is not an integer, so "30" gives 30 and "abc"
// gives nothing.
std::optional<qint64> parseInt(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Takes a weak pointer and a shared flag instead of trusting the notifier, because the notifier
// may be destroyed or changed while the read is awaited. The weak pointer expires with the
// notifier's _alive, and touched turns true once markUsed or reset has run.
QCoro::Task<void> restoreQuota(SettingsRepositoryPtr settings, std::weak_ptr<int> alive, std::shared_ptr<bool> touched,
                               ReviewQuotaUsed *quota)
{
    std::optional<QString> stored;
    try {
        stored = co_await settings->localParam(settings_keys::reviewQuotaUsedAt);
    } catch (...) {
        // The quota then starts unused.
        logWarn(QStringLiteral("learning"),
                QStringLiteral("quota de révision non restauré : ") + describeError(std::current_exception()).text);
        co_return;
    }
    const auto usedAt = parseInt(stored);
    // These checks come after the await, since only then is it known whether the notifier still
    // exists and has not been set meanwhile. Without them, quota could point at a destroyed
    // object, or the restore could overwrite a newer value.
    if (alive.expired() || *touched || !usedAt)
        co_return;
    // Only ever sets true: a timestamp older than an hour, or one in the future, leaves the state
    // false.
    if (isReviewQuotaStillUsed(*usedAt, Clock::instance().now()))
        quota->setState(true);
}
} // namespace

// A stored value from 1 to 50 is used as is; anything else gives 50. For example, "30" gives 30,
// while "0", "80" or a missing value give 50.
const FutureProvider<int> reviewSessionCapProvider(QStringLiteral("reviewSessionCapProvider"), [](Ref ref) -> QCoro::Task<int> {
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    const std::optional<QString> stored = co_await settings->localParam(settings_keys::maxCardsToReviewPerSession);
    const auto cap = parseInt(stored);
    co_return (cap && *cap >= 1 && *cap <= kDefaultCap) ? int(*cap) : kDefaultCap;
});

// Provides a function rather than a time, so the time is taken at each call and not when the
// provider was built.
const Provider<std::function<QDateTime()>> reviewNowProvider(QStringLiteral("reviewNowProvider"), [](Ref &) {
    return std::function<QDateTime()>([] { return Clock::instance().now(); });
});

const Provider<std::function<QDateTime()>> wallClockProvider(QStringLiteral("wallClockProvider"), [](Ref &) {
    return std::function<QDateTime()>([] { return Clock::instance().now(); });
});

namespace {
// The tables lastReviewDateProvider watches, so that it follows writes to the stored variables.
const QStringList kLastReviewTables = {QStringLiteral("variable")};

// The last review's date (ms), read apart from the batch: the batch then reads nothing itself,
// and when the cap's result comes and builds it again, no statement goes to the worker twice.
const FutureProvider<std::optional<qint64>> lastReviewDateProvider(
    QStringLiteral("lastReviewDateProvider"), [](Ref ref) -> QCoro::Task<std::optional<qint64>> {
        watchTables(ref, kLastReviewTables);
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        // A missing or non-numeric value gives nullopt, which isReturningAfterBreak counts as a
        // break.
        co_return parseInt(co_await settings->getVariable(settings_keys::lastReviewDate));
    });
} // namespace

const FutureProvider<int> reviewBatchProvider(QStringLiteral("reviewBatchProvider"), [](Ref ref) -> QCoro::Task<int> {
    auto capping = ref.watchFuture(reviewSessionCapProvider);
    auto prototyping = ref.watchFuture(homeNextStepPrototypeProvider);
    const auto now = ref.watch(reviewNowProvider);
    const bool quotaUsed = ref.watch(reviewQuotaUsedProvider);
    // Asked before the cap is awaited: both reads go to the worker together.
    std::optional<QCoro::Task<std::optional<qint64>>> lastReview;
    // The last review date is only needed when the quota is unused; otherwise the batch is the
    // full cap.
    if (!quotaUsed)
        lastReview.emplace(ref.watchFuture(lastReviewDateProvider));
    const int cap = co_await std::move(capping);
    const bool prototype = co_await std::move(prototyping);
    // With the prototype off or the quota used, the cap is returned and any last-review read is
    // left unawaited.
    if (!prototype || !lastReview)
        co_return cap;
    const std::optional<qint64> last = co_await std::move(*lastReview);
    // For example, a cap of 50 with the last review two days ago gives 20, while a cap of 10 stays
    // 10.
    co_return isReturningAfterBreak(last, now()) ? std::min(cap, kBatchAfterBreak) : cap;
});

ReviewQuotaUsed::ReviewQuotaUsed() = default;
ReviewQuotaUsed::~ReviewQuotaUsed() = default;

// The first build returns false and starts the restore, which may later call setState(true).
bool ReviewQuotaUsed::build()
{
    // A rebuild keeps what this run already decided.
    if (_restoreStarted)
        return state();
    // The flag is set before the restore starts, so a rebuild during it does not start a second
    // one.
    _restoreStarted = true;
    auto restoring = restoreQuota(ref().read(settingsRepositoryProvider), _alive, _touched, this);
    startDetached(std::move(restoring));
    return false;
}

// The state is set before persisting, so the screen updates even if the write fails. A failed
// write is only logged, so after a restart the quota reads as unused.
QCoro::Task<void> ReviewQuotaUsed::markUsed()
{
    *_touched = true;
    setState(true);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        co_await settings->setLocalParam(settings_keys::reviewQuotaUsedAt, QString::number(Clock::instance().nowMs()));
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("quota de révision non persisté : ") + describeError(std::current_exception()).text);
    }
}

// This mirrors markUsed: the state turns false at once, and the stored timestamp is removed
// afterwards.
QCoro::Task<void> ReviewQuotaUsed::reset()
{
    *_touched = true;
    setState(false);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        co_await settings->removeLocalParam(settings_keys::reviewQuotaUsedAt);
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("quota de révision non persisté : ") + describeError(std::current_exception()).text);
    }
}

const NotifierProvider<ReviewQuotaUsed> reviewQuotaUsedProvider(QStringLiteral("reviewQuotaUsedProvider"));

// For example, a quota used 30 minutes ago gives d = 1800000 and returns true. Exactly one hour
// ago returns false, and a usedAt in the future gives a negative d and also returns false.
bool isReviewQuotaStillUsed(qint64 usedAtMs, const QDateTime &now)
{
    const qint64 d = now.toMSecsSinceEpoch() - usedAtMs;
    return d >= 0 && d < kQuotaMs;
}

// For example, with now at Wednesday 10:00 local time the cutoff is Tuesday 00:00. A last review
// on Monday at 23:00 returns true, and one on Tuesday at 08:00 returns false.
bool isReturningAfterBreak(std::optional<qint64> lastReviewMs, const QDateTime &now)
{
    if (!lastReviewMs)
        return true;
    const QDateTime startOfYesterday = now.toLocalTime().date().addDays(-1).startOfDay();
    return QDateTime::fromMSecsSinceEpoch(*lastReviewMs) < startOfYesterday;
}

namespace {
// A flag that is still loading or in error counts as off.
bool prototypeOn(const AsyncValue<bool> &flag)
{
    const bool *on = flag.valueOrNull();
    return on && *on;
}
} // namespace

// This overload watches both providers, so the caller rebuilds when either changes; the container
// overload reads them once.
bool askToReviewAgain(Ref &ref)
{
    return ref.watch(reviewQuotaUsedProvider) && !prototypeOn(ref.watch(homeNextStepPrototypeProvider));
}

bool askToReviewAgain(ProviderContainer &container)
{
    return container.read(reviewQuotaUsedProvider) && !prototypeOn(container.read(homeNextStepPrototypeProvider));
}

} // namespace tolva
