/*
 * Turns the card database and the settings into the reminder plan and hands it to the notifier.
 * The repository counts due cards and reads the latest stats and streaks. The scheduler's refresh
 * first cancels everything and saves the seen marks the agent reported. It then plans streak,
 * review and evergreen reminders, and scheduleOne resolves each one's strings before giving it to
 * the notifier. The providers at the end build the repository, environment and scheduler from the
 * container.
 */
#include "features/notifications/notification_scheduler.h"

#include "features/product/app_config_providers.h"
#include "core/clock.h"
#include "core/database/db_holder.h"
#include "features/localization/app_locale.h"
#include "features/progress/streaks.h"
#include "l10n/app_localizations_provider.h"

#include <QRandomGenerator>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
// Untyped cards must be tested with "is null" because in SQL `<>` against null yields null, which
// would silently leave cards without a type out of every count.
const QString kReminderDueFilterSql = QStringLiteral(
    "(card.typeCard is null or (card.typeCard <> 'PAGE' and card.typeCard <> 'PAGE_GEN'))");

// ordered_json keeps insertion order, so a payload always serialises as url, target, type in that
// order and the same payload always gives the same text.
QString reminderPayloadText(const NotifPayload &payload)
{
    nlohmann::ordered_json j;
    j["url"] = payload.url.toStdString();
    j["target"] = payload.target.toStdString();
    j["type"] = payload.type.toStdString();
    return QString::fromStdString(j.dump());
}
} // namespace

// Falls back to UTC when the system zone is invalid; randomBelow(n) returns a value in [0, n) from
// the global generator.
const Provider<ReminderEnvironment> reminderEnvironmentProvider(QStringLiteral("reminderEnvironmentProvider"), [](Ref &) {
    const QTimeZone system = QTimeZone::systemTimeZone();
    return ReminderEnvironment{[] { return Clock::instance().nowMs(); }, system.isValid() ? system : QTimeZone::utc(),
                               [](int n) { return int(QRandomGenerator::global()->bounded(n)); }};
});

QCoro::Task<int> NotificationRepository::nbCardsKnown() const
{
    co_return co_await _stats->nbCardKnown();
}

// Due dates are compared in seconds, so the millisecond bound is divided by 1000, for example
// 90500 ms becomes 90.5. Only cards with tState >= 0 count, and an empty result gives 0.
QCoro::Task<int> NotificationRepository::nbCardsToReviewAt(qint64 ms) const
{
    const AppDatabasePtr db = _db;
    const SqlRows rows = co_await db->customSelect(
        QStringLiteral("SELECT COUNT(*) as cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND ") + kReminderDueFilterSql +
            QStringLiteral(" AND card_stat.tState >= 0 AND card_stat.due < ?"),
        {double(ms) / 1000.0});
    co_return rows.empty() ? 0 : int(rows.front().intValue(QStringLiteral("cnt")));
}

// Counts for all times in a single query, one column per time. For example, times {1000, 2000}
// yield columns due_1000 and due_2000 bound to 1.0 and 2.0. An empty list returns an empty map
// without touching the database.
QCoro::Task<std::map<qint64, int>> NotificationRepository::nbCardsToReviewMultipleDates(std::vector<qint64> times) const
{
    std::map<qint64, int> counts;
    if (times.empty())
        co_return counts;
    QStringList columns;
    SqlArgs args;
    for (const qint64 t : times) {
        // t is a number of ours: the column name is built from its digits only.
        columns << QStringLiteral("ifnull(sum(CASE WHEN card_stat.due < ? THEN 1 ELSE 0 END), 0) as due_") + QString::number(t);
        args.emplace_back(double(t) / 1000.0);
    }
    const AppDatabasePtr db = _db;
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                                       QStringLiteral(" FROM card, card_stat WHERE card.id = card_stat.card_id AND ") +
                                                       kReminderDueFilterSql + QStringLiteral(" AND card_stat.tState >= 0"),
                                                   std::move(args));
    // A missing column or an empty result counts as 0; a repeated time keeps one map entry.
    for (const qint64 t : times)
        counts[t] = rows.empty() ? 0 : int(rows.front().optInt(QStringLiteral("due_") + QString::number(t)).value_or(0));
    co_return counts;
}

// The date of the most recent "known" stat, or none when the stats repository gives no date.
QCoro::Task<std::optional<double>> NotificationRepository::lastCardsKnownStatMs() const
{
    const LatestStat latest = co_await _stats->mostRecentNamedStat(stat_names::known);
    co_return latest.date;
}

QCoro::Task<std::optional<double>> NotificationRepository::lastCardsReviewedStatMs() const
{
    const LatestStat latest = co_await _stats->mostRecentNamedStat(stat_names::reviewed);
    co_return latest.date;
}

// The streaks are computed as if the learner reviewed at reviewAtMs, not at the current time.
QCoro::Task<ReminderStreaks> NotificationRepository::currentLearningStreak(qint64 reviewAtMs) const
{
    co_return co_await _stats->learningStreaksWithReviewAt(QDateTime::fromMSecsSinceEpoch(reviewAtMs));
}

const Provider<NotificationRepositoryPtr> notificationRepositoryProvider(QStringLiteral("notificationRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<NotificationRepository>(ref.watch(appDatabaseProvider), ref.watch(statsRepositoryProvider));
});

NotificationScheduler::NotificationScheduler(NotificationRepositoryPtr repository, SettingsRepositoryPtr settings,
                                             NotificationStringsPtr strings, NotificationContext context, LocalNotifierPtr notifier,
                                             ReminderEnvironment environment, EvergreenLinks links)
    : _repository(std::move(repository))
    , _settings(std::move(settings))
    , _strings(std::move(strings))
    , _context(std::move(context))
    , _notifier(std::move(notifier))
    , _environment(std::move(environment))
    , _links(std::move(links))
{
}

// Everything is cancelled first, so each refresh replaces the whole plan; even when disabled, the
// agent's marks are still saved before returning.
QCoro::Task<void> NotificationScheduler::refresh(bool enabled, bool testMode)
{
    co_await _notifier->cancelAll();
    // What the reminder agent showed while the application was closed counts as seen. Only
    // seen marks: the file is ours, but a mark is no reason to write any other parameter.
    const std::vector<QString> shownMarks = _notifier->takeShownMarks();
    for (const QString &mark : shownMarks) {
        // Marks without the evergreen prefix are ignored and never written.
        if (mark.startsWith(settings_keys::evergreenSeenPrefix))
            co_await _settings->setLocalParam(mark, QStringLiteral("true"));
    }
    if (!enabled)
        co_return;
    const qint64 nowMs = _environment.nowMs();
    std::vector<PlannedNotification> planned;
    const int known = co_await _repository->nbCardsKnown();
    // Streak reminders are planned only when at least one card is known; review reminders below
    // are planned either way.
    if (known > 0) {
        // The reminder promises what a review at its moment will show, not the shown streak + 1.
        const ReminderStreaks streaks = co_await _repository->currentLearningStreak(nowMs + kStreakReminderDelayMs);
        const int dueIn20h = co_await _repository->nbCardsToReviewAt(nowMs + kStreakReminderDelayMs);
        const auto lastKnown = co_await _repository->lastCardsKnownStatMs();
        const auto lastReviewed = co_await _repository->lastCardsReviewedStatMs();
        for (auto &p : planStreak(streaks.shown, streaks.afterReview, dueIn20h, lastKnown, lastReviewed, nowMs))
            planned.push_back(std::move(p));
    }
    // The zone matters here because the times to count are derived in local time.
    const auto counts = co_await _repository->nbCardsToReviewMultipleDates(reviewCountTimes(nowMs, _environment.zone));
    for (auto &p : planReviewReminders(_context.languageName, known, counts, nowMs, _environment.zone, _environment.randomBelow))
        planned.push_back(std::move(p));
    // The message counts as seen once the notifier has shown it (its shown mark), not here: a
    // refresh within its 25 minutes cancels it and must be able to plan it again.
    if (const auto pick = co_await evergreenPick(nowMs, known > 0))
        planned.push_back(evergreenNotification(*pick, nowMs));
    // In test mode the whole plan is compressed before any of it is scheduled.
    if (testMode)
        planned = compressForTest(std::move(planned), nowMs);
    for (const auto &p : planned)
        co_await scheduleOne(p);
    // The badge shows the cards due now, counted after the plan is scheduled.
    const int dueNow = co_await _repository->nbCardsToReviewAt(nowMs);
    co_await _notifier->setBadgeCount(dueNow);
}

// On the first call the install date is stored as nowMs, so days is 0. A stored value that fails
// to parse also falls back to nowMs without being overwritten.
QCoro::Task<std::optional<EvergreenPick>> NotificationScheduler::evergreenPick(qint64 nowMs, bool started)
{
    const SettingsRepositoryPtr settings = _settings;
    qint64 installMs = nowMs;
    const auto stored = co_await settings->localParam(settings_keys::appInstallDate);
    if (!stored) {
        co_await settings->setLocalParam(settings_keys::appInstallDate, QString::number(nowMs));
    } else {
        bool ok = false;
        const qint64 parsed = stored->toLongLong(&ok);
        if (ok)
            installMs = parsed;
    }
    // The absolute value keeps days non-negative even when the stored install date lies after
    // nowMs.
    const int days = std::abs(daysBetweenDates(QDateTime::fromMSecsSinceEpoch(nowMs, _environment.zone),
                                               QDateTime::fromMSecsSinceEpoch(installMs, _environment.zone)));
    // The seen set covers the four generic evergreen titles plus the day's catalogue entry, if
    // there is one. A key counts as seen only when its parameter is exactly "true".
    QStringList keys;
    for (int i = 1; i <= 4; ++i)
        keys << QStringLiteral("evergreenPushMsg%1Title").arg(i);
    const auto day = started ? notification_catalog::startedLearningByDay(days) : notification_catalog::notStartedLearningByDay(days);
    if (day)
        keys << day->titleKey;
    QSet<QString> seen;
    for (const QString &key : keys) {
        const auto value = co_await settings->localParam(settings_keys::evergreenSeenPrefix + key);
        if (value == QStringLiteral("true"))
            seen.insert(key);
    }
    EvergreenInput in;
    in.days = days;
    in.started = started;
    in.learningLanguage = _context.learningLanguage;
    in.interfaceLanguage = _context.interfaceLanguage;
    // The lambda refers to the local set, which stays alive until pickEvergreen returns within
    // this frame.
    in.seen = [&seen](const QString &key) { return seen.contains(key); };
    co_return pickEvergreen(in, _links);
}

// Quiet hours are applied before the strings. A body key that does not resolve drops the reminder
// entirely, and a missing or unresolved title falls back to the application title.
QCoro::Task<void> NotificationScheduler::scheduleOne(PlannedNotification planned)
{
    const PlannedNotification p = applyDisturbingHours(planned, _environment.zone);
    const auto body = _strings->resolve(p.bodyKey, p.args);
    if (!body)
        co_return;
    std::optional<QString> title = p.titleKey ? _strings->resolve(*p.titleKey) : std::nullopt;
    ScheduledNotification n;
    n.id = p.id;
    n.title = title.value_or(_context.appTitle);
    n.body = *body;
    n.when = QDateTime::fromMSecsSinceEpoch(p.whenMs, _environment.zone);
    n.badge = p.badge;
    if (p.payload)
        n.payload = reminderPayloadText(*p.payload);
    // Reminders whose time was not kept are subject to quiet hours when the agent shows them late.
    n.quietHours = !p.keepTime;
    // The mark is built from the same prefix and title key that evergreenPick reads, so showing
    // the reminder makes it count as seen.
    if (p.kind == NotifKind::evergreen && p.titleKey)
        n.shownMark = settings_keys::evergreenSeenPrefix + *p.titleKey;
    co_await _notifier->schedule(n);
}

// Waits for the strings first. The interface language is the locale name before '_', for example
// "fr_CA" gives "fr".
const FutureProvider<NotificationSchedulerPtr> notificationSchedulerProvider(
    QStringLiteral("notificationSchedulerProvider"), [](Ref ref) -> QCoro::Task<NotificationSchedulerPtr> {
        const NotificationStringsPtr strings = co_await ref.watchFuture(notificationStringsProvider);
        const QLocale locale = ref.watch(appLocaleProvider);
        const auto l10n = ref.watch(appLocalizationsProvider);
        const QString target = ref.watch(targetLanguageProvider);
        const AppConfig config = ref.watch(appConfigProvider);
        NotificationContext context;
        context.languageName = notificationLanguageName(*l10n, target);
        context.learningLanguage = target;
        context.interfaceLanguage = locale.name().section(QLatin1Char('_'), 0, 0);
        const EvergreenLinks links{config.makerVideoChannelUrl, config.makerVideoChannelFrUrl, config.makerVideoChannelItUrl,
                                   config.makerSocialPageUrl,   config.makerPodcastUrl,        config.englishLearnersTarget};
        co_return std::make_shared<NotificationScheduler>(ref.watch(notificationRepositoryProvider), ref.watch(settingsRepositoryProvider),
                                                          strings, context, ref.watch(notificationSinkProvider),
                                                          ref.watch(reminderEnvironmentProvider), links);
    });

} // namespace tolva
