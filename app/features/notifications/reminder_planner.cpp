/*
 * Computes the times and texts of planned reminders from a fixed table of intervals. The table
 * gives the moments whose review counts the caller must supply (reviewCountTimes), and
 * planReviewReminders turns those counts into keyed messages at the reminder intervals. planStreak
 * adds streak messages, and pickEvergreen with evergreenNotification adds one-off messages.
 * applyDisturbingHours moves times that fall in quiet hours unless the notification keeps its
 * time, and compressForTest packs a plan into evenly spaced moments. The builders here set each
 * notification's id to its time.
 */
#include "features/notifications/reminder_planner.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tolva {

const std::vector<NotifInterval> &notifIntervals()
{
    // Seventeen intervals in hours from now. Only those flagged true (24, 48, 72, 120, 168, 720
    // and 1440) become review reminders, while every interval supplies a moment for review counts.
    static const std::vector<NotifInterval> table = {
        {4, false},  {9, false},   {12, false},  {16, false},  {24, true},   {31, false},
        {36, false}, {42, false},  {48, true},   {56, false},  {72, true},   {96, false},
        {120, true}, {144, false}, {168, true},  {720, true},  {1440, true},
    };
    return table;
}

std::vector<qint64> futureTimesForIntervals(qint64 nowMs)
{
    std::vector<qint64> times;
    for (const NotifInterval &i : notifIntervals())
        times.push_back(nowMs + i.hours * kReminderHourMs);
    return times;
}

namespace {
// Quiet hours: a moment whose local hour is 0 to 9 comes 12 hours later.
qint64 afterQuietHours(qint64 whenMs, const QTimeZone &zone)
{
    // Example: 03:30 local becomes 15:30 the same day, 10:00 is kept, and 09:59 becomes 21:59.
    return QDateTime::fromMSecsSinceEpoch(whenMs, zone).time().hour() > 9 ? whenMs : whenMs + 12 * kReminderHourMs;
}
} // namespace

std::vector<qint64> reviewCountTimes(qint64 nowMs, const QTimeZone &zone)
{
    std::vector<qint64> times = futureTimesForIntervals(nowMs);
    for (const NotifInterval &i : notifIntervals()) {
        // The shifted moment of each reminder is added as well, because its count is read at the
        // time it will show. An unshifted moment equals its raw time, which is already listed, and
        // is not added twice. Example: from 04:00, the 24h reminder adds 16:00 next day beside the
        // raw 04:00; from 20:00 it adds nothing.
        const qint64 shown = afterQuietHours(nowMs + i.hours * kReminderHourMs, zone);
        if (i.reminder && std::find(times.begin(), times.end(), shown) == times.end())
            times.push_back(shown);
    }
    return times;
}

namespace notification_catalog {
namespace {
CatalogMessage reminderCatalogMessage(const QString &titlePrefix, const QString &textPrefix, int n)
{
    return CatalogMessage{titlePrefix + QString::number(n), textPrefix + QString::number(n), QStringLiteral("all"), std::nullopt};
}
} // namespace

std::optional<CatalogMessage> notStartedLearningByDay(int day)
{
    // Days 1 to 15 use their own number.
    if (day >= 1 && day <= 15)
        return reminderCatalogMessage(QStringLiteral("NoStartToReviewFirstWeekNotif_title_"),
                                      QStringLiteral("NoStartToReviewFirstWeekNotif_text_"), day);
    const QString title = QStringLiteral("NoStartToReviewThirdWeekNotif_title_");
    const QString text = QStringLiteral("NoStartToReviewThirdWeekNotif_text_");
    // Days 16 to 22 and days 23 to 29 both count from 1, so day 16 and day 23 both give number 1.
    if (day >= 16 && day <= 22)
        return reminderCatalogMessage(title, text, day - 15);
    if (day >= 23 && day <= 29)
        return reminderCatalogMessage(title, text, day - 22);
    return std::nullopt;
}

std::optional<CatalogMessage> startedLearningByDay(int day)
{
    if (day >= 1 && day <= 15)
        return reminderCatalogMessage(QStringLiteral("startToReviewFirstNotif_title_"), QStringLiteral("startToReviewFirstNotif_text_"),
                                      day);
    const QString title = QStringLiteral("startToReviewSecondWeeksNotif_title_");
    const QString text = QStringLiteral("startToReviewSecondWeeksNotif_text_");
    if (day >= 16 && day <= 22)
        return reminderCatalogMessage(title, text, day - 15);
    if (day >= 23 && day <= 29)
        return reminderCatalogMessage(title, text, day - 22);
    // Only multiples of 30 from 60 to 180 qualify: 60 gives 1, 90 gives 2, and so on up to 180,
    // which gives 5.
    if (day >= 60 && day <= 180 && day % 30 == 0)
        return reminderCatalogMessage(QStringLiteral("startToReviewLastMonthNotif_title_"),
                                      QStringLiteral("startToReviewLastMonthNotif_text_"), day / 30 - 1);
    return std::nullopt;
}
} // namespace notification_catalog

std::optional<EvergreenPick> pickEvergreen(const EvergreenInput &in, const EvergreenLinks &links)
{
    struct Onboarding {
        int minDays;
        QString n;
        QString target;
        QString url;
    };
    const bool learnsEnglish = in.learningLanguage == QLatin1String("en");
    QString channel = links.videoChannel;
    // Learners of English with a French or Italian interface get their own video channel; everyone
    // else gets the default one.
    if (learnsEnglish && in.interfaceLanguage == QLatin1String("fr"))
        channel = links.videoChannelFr;
    else if (learnsEnglish && in.interfaceLanguage == QLatin1String("it"))
        channel = links.videoChannelIt;
    const std::vector<Onboarding> onboarding = {
        {1, QStringLiteral("1"), QStringLiteral("all"), QString()},
        {10, QStringLiteral("2"), QStringLiteral("all"), channel},
        {30, QStringLiteral("3"), QStringLiteral("all"), links.socialPage},
        {30, QStringLiteral("4"), links.englishLearnersTarget, links.podcast},
    };
    for (size_t i = 0; i < onboarding.size(); ++i) {
        const Onboarding &o = onboarding[i];
        const QString titleKey = QStringLiteral("evergreenPushMsg") + o.n + QStringLiteral("Title");
        // The first onboarding message that is old enough and not yet seen wins, and the fourth is
        // only for learners of English. Example: on day 12 with message 1 seen, message 2 is
        // picked; with 1 and 2 seen, messages 3 and 4 still need 30 days, so the day message is
        // tried.
        if (in.days < o.minDays || in.seen(titleKey) || (i == 3 && !learnsEnglish))
            continue;
        return EvergreenPick{titleKey, QStringLiteral("evergreenPushMsg") + o.n + QStringLiteral("Text"), o.url, o.target};
    }
    std::optional<CatalogMessage> day;
    // Started learners get day messages up to day 180, others up to day 29; outside these ranges
    // none is chosen.
    if (in.started && in.days >= 1 && in.days <= 180)
        day = notification_catalog::startedLearningByDay(in.days);
    else if (!in.started && in.days >= 1 && in.days <= 29)
        day = notification_catalog::notStartedLearningByDay(in.days);
    // A day message already seen gives nothing for today, with no fallback to another.
    if (!day || in.seen(day->titleKey))
        return std::nullopt;
    return EvergreenPick{day->titleKey, day->textKey, day->url.value_or(QString()), day->target};
}

std::vector<PlannedNotification> planStreak(int streak, int promisedStreak, int dueIn20h, std::optional<double> lastKnownMs,
                                            std::optional<double> lastReviewedMs, qint64 nowMs)
{
    std::vector<PlannedNotification> out;
    if (streak >= 1) {
        PlannedNotification p;
        p.whenMs = p.id = nowMs + kStreakReminderDelayMs;
        // The body asks for reviews when cards are due within 20 hours and for new cards
        // otherwise; the badge shows that due count.
        p.bodyKey = dueIn20h > 0 ? QStringLiteral("reviewCardsIncreaseStreak") : QStringLiteral("learnCardsIncreaseStreak");
        p.kind = NotifKind::streak;
        p.badge = dueIn20h;
        p.args = {{QStringLiteral("NUM_DAYS"), QString::number(promisedStreak)}};
        // keepTime makes applyDisturbingHours leave the reminder at its moment, even in quiet
        // hours.
        p.keepTime = true;
        out.push_back(p);
    }
    if (streak >= 5) {
        const auto hoursSince = [nowMs](std::optional<double> ms) {
            // A missing time counts as 0 hours, which never reaches 17, so no warning follows. The
            // distance is absolute, so a time after now counts too.
            return ms ? std::abs(double(nowMs) - *ms) / double(kReminderHourMs) : 0.0;
        };
        const double hoursKnown = hoursSince(lastKnownMs);
        const double hoursReviewed = hoursSince(lastReviewedMs);
        // Both times must be at least 17 hours old, but not both 24 or more. Example: 20 and 30
        // hours warns, 25 and 25 does not, and 10 and 30 does not.
        if (hoursKnown >= 17 && hoursReviewed >= 17 && !(hoursKnown >= 24 && hoursReviewed >= 24)) {
            PlannedNotification p;
            p.whenMs = p.id = nowMs + kStreakWarningDelayMs;
            p.bodyKey = QStringLiteral("notificationAboutToLoseStreak");
            p.kind = NotifKind::streak;
            p.args = {{QStringLiteral("currentStreak"), QString::number(streak)}};
            p.keepTime = true;
            out.push_back(p);
        }
    }
    return out;
}

namespace {
std::optional<QString> reviewReminderKey(int hours, int known, int n, const std::function<int(int)> &randomBelow)
{
    const auto key = [](const char *prefix, int i) { return QLatin1String(prefix) + QString::number(i); };
    // Without known cards the key depends only on the hours: 120 and 168 pick 1 plus
    // randomBelow(3), and 169 to 199 give none.
    if (known == 0) {
        if (hours <= 24)
            return key("noCardsKnownNotif_", 1);
        if (hours <= 48)
            return key("noCardsKnownNotif_", 2);
        if (hours <= 72)
            return key("noCardsKnownNotif_", 3);
        if (hours <= 168)
            return key("noCardsKnownNotif_", 1 + randomBelow(3));
        if (hours >= 200)
            return key("noCardsKnownNotif_", 3);
        return std::nullopt;
    }
    // 50 exactly is neither "fewer than 50" nor "more than 50" and falls to the later rules.
    if (n == 0)
        return QStringLiteral("noCardsToReview");
    // With the table's hours: 24 hours and 80 cards fails this rule and takes number 2 below. 120
    // hours gives 6, 168 gives 7, and 720 and 1440 give 8 whatever the count.
    if (hours <= 24 && n < 50)
        return key("cardsToReviewNotif_", 1);
    if (hours <= 48 && n > 50)
        return key("cardsToReviewNotif_", 2);
    if (hours <= 48 && n < 50)
        return key("cardsToReviewNotif_", 3);
    if (hours <= 72 && n < 50)
        return key("cardsToReviewNotif_", 4);
    if (hours <= 72 && n > 50)
        return key("cardsToReviewNotif_", 5);
    if (hours <= 120)
        return key("cardsToReviewNotif_", 6);
    if (hours <= 168)
        return key("cardsToReviewNotif_", 7);
    if (hours >= 200)
        return key("cardsToReviewNotif_", 8);
    return std::nullopt;
}
} // namespace

std::vector<PlannedNotification> planReviewReminders(const QString &languageName, int known,
                                                     const std::map<qint64, int> &counts, qint64 nowMs, const QTimeZone &zone,
                                                     const std::function<int(int)> &randomBelow)
{
    std::vector<PlannedNotification> out;
    for (const NotifInterval &interval : notifIntervals()) {
        if (!interval.reminder)
            continue;
        // The time stays raw here; the quiet-hour shift is left to applyDisturbingHours.
        const qint64 whenMs = nowMs + interval.hours * kReminderHourMs;
        // Quiet hours move it when it is scheduled; it tells the count of that moment.
        const auto found = counts.find(afterQuietHours(whenMs, zone));
        // A moment without a supplied count reads as 0 reviews, which gives noCardsToReview once
        // cards are known.
        const int n = found == counts.end() ? 0 : found->second;
        const auto key = reviewReminderKey(interval.hours, known, n, randomBelow);
        if (!key)
            continue;
        PlannedNotification p;
        p.whenMs = p.id = whenMs;
        p.bodyKey = *key;
        p.kind = NotifKind::reviewReminder;
        // Badge and text cap the count at 50: 80 shows a badge of 50 and the text 50+, while
        // exactly 50 shows 50 in both.
        p.badge = std::min(n, 50);
        p.args = {{QStringLiteral("nbToReview"), n > 50 ? QStringLiteral("50+") : QString::number(n)},
                  {QStringLiteral("nbCardsKnown"), QString::number(known)},
                  {QStringLiteral("lngName"), languageName},
                  {QStringLiteral("xSeconds"), QStringLiteral("10")}};
        out.push_back(p);
    }
    return out;
}

PlannedNotification evergreenNotification(const EvergreenPick &pick, qint64 nowMs)
{
    PlannedNotification p;
    p.whenMs = p.id = nowMs + kEvergreenDelayMs;
    p.bodyKey = pick.textKey;
    p.titleKey = pick.id;
    p.kind = NotifKind::evergreen;
    // The payload carries the pick's link and target with the EG tag.
    p.payload = NotifPayload{pick.url, pick.target, QStringLiteral("EG")};
    p.keepTime = true;
    return p;
}

PlannedNotification applyDisturbingHours(const PlannedNotification &planned, const QTimeZone &zone)
{
    // Notifications that keep their time, such as the streak and evergreen ones built here, are
    // never moved.
    if (planned.keepTime)
        return planned;
    const qint64 later = afterQuietHours(planned.whenMs, zone);
    // When no shift happens, the notification is returned unchanged.
    return later == planned.whenMs ? planned : planned.copyWith(later, later);
}

std::vector<PlannedNotification> compressForTest(std::vector<PlannedNotification> planned, qint64 nowMs)
{
    // A stable sort keeps equal times in their given order.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const PlannedNotification &a, const PlannedNotification &b) { return a.whenMs < b.whenMs; });
    for (size_t i = 0; i < planned.size(); ++i) {
        // The i-th entry gets now plus (i+1) spacings. Example: times at 48h, 24h and 24h come out
        // at one, two and three spacings, with the two 24h ones first in their given order and the
        // 48h one last.
        const qint64 when = nowMs + qint64(i + 1) * kTestModeSpacingMs;
        planned[i] = planned[i].copyWith(when, when);
    }
    return planned;
}

} // namespace tolva
