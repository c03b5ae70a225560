/*
 * Exercises the pure reminder-planning functions: streak reminders and the streak-loss warning,
 * review reminders with their body keys, badges and arguments, quiet-hour shifting, evergreen
 * message picks, test-mode compression and the interval table. Every case plans from one fixed
 * instant, 10:00 Paris time, and expresses offsets as whole hours converted to milliseconds. Two
 * helpers let the tests find a planned notification by its exact time and read one of its named
 * arguments. Several assertions tie a notification's id to its time, so any function that moves a
 * notification is expected to move its id with it.
 */
#include "features/notifications/reminder_planner.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolva;

namespace {
// A named zone rather than UTC, so quiet hours and the daylight-saving case are judged on Paris
// wall-clock time.
const QTimeZone plannerParis("Europe/Paris");

// Turns a Paris wall-clock time into epoch milliseconds, the unit every planned time is compared
// in.
qint64 plannerParisMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), plannerParis).toMSecsSinceEpoch();
}

// Ten o'clock is the first minute outside the quiet hours: the quiet-hours table keeps 10:00 and
// moves 09:59.
const qint64 plannerNow = plannerParisMs(2026, 5, 12, 10, 0);
// Milliseconds in one hour; for example 20 * plannerHour is 72,000,000 ms.
constexpr qint64 plannerHour = 3600000;

QString plannerArg(const PlannedNotification &p, const QString &name)
{
    for (const auto &[k, v] : p.args)
        if (k == name)
            return v;
    return QStringLiteral("<none>");
}

// Matches on the exact millisecond; callers ASSERT_NE on the result before dereferencing it.
const PlannedNotification *plannedAt(const std::vector<PlannedNotification> &list, qint64 when)
{
    for (const auto &p : list)
        if (p.whenMs == when)
            return &p;
    return nullptr;
}
} // namespace

TEST(ReminderPlanner, StreakReminderAfterTwentyHoursAndTheWarningWindow)
{
    // streak is the computed streak, promised is the number shown as NUM_DAYS, dueIn20h becomes
    // the badge, and an empty "hours ago" stands for a date that is not known.
    struct Case {
        const char *name;
        int streak;
        int promised;
        int dueIn20h;
        std::optional<double> knownHoursAgo;
        std::optional<double> reviewedHoursAgo;
        QStringList keys;
    };
    // The rows pin the warning: it needs a streak of six (four gives none) and depends on both
    // dates together, since 30/20 h and 17/17 h warn while 25/25 h and 16.9/20 h do not. With no
    // streak nothing is planned, and with nothing due the reminder uses the learn key instead of
    // the review key.
    const Case cases[] = {
        {"no streak", 0, 1, 10, 20, 20, {}},
        {"nothing due in 20 h", 1, 2, 0, 1, 1, {"learnCardsIncreaseStreak"}},
        {"cards due in 20 h", 3, 4, 12, 1, 1, {"reviewCardsIncreaseStreak"}},
        // A saved streak shown after a break: the review brings the computed one up to it.
        {"after a break", 2, 2, 12, 1, 1, {"reviewCardsIncreaseStreak"}},
        {"six days, 30 h and 20 h since", 6, 7, 4, 30, 20, {"reviewCardsIncreaseStreak", "notificationAboutToLoseStreak"}},
        {"six days, both 25 h ago", 6, 7, 4, 25, 25, {"reviewCardsIncreaseStreak"}},
        {"six days, one at 16.9 h", 6, 7, 4, 16.9, 20, {"reviewCardsIncreaseStreak"}},
        {"six days, 17 h exactly", 6, 7, 4, 17, 17, {"reviewCardsIncreaseStreak", "notificationAboutToLoseStreak"}},
        {"four days is below the warning", 4, 5, 4, 30, 20, {"reviewCardsIncreaseStreak"}},
        {"missing dates count as now", 6, 7, 4, std::nullopt, std::nullopt, {"reviewCardsIncreaseStreak"}},
    };
    for (const auto &c : cases) {
        // Converts "hours ago" into an epoch time before plannerNow while keeping an empty value
        // empty; double keeps fractions, so 16.9 h becomes 60,840,000 ms before now.
        const auto ago = [](std::optional<double> h) -> std::optional<double> {
            return h ? std::optional<double>(double(plannerNow) - *h * plannerHour) : std::nullopt;
        };
        const auto planned = planStreak(c.streak, c.promised, c.dueIn20h, ago(c.knownHoursAgo), ago(c.reviewedHoursAgo), plannerNow);
        QStringList keys;
        for (const auto &p : planned)
            keys << p.bodyKey;
        // The order of keys is checked as well: the reminder always comes first and the warning
        // second.
        EXPECT_EQ(keys, c.keys) << c.name;
        if (!planned.empty()) {
            const auto &reminder = planned[0];
            // The reminder is planned 20 hours after now, the same horizon whose due count becomes
            // its badge.
            EXPECT_EQ(reminder.whenMs, plannerNow + 20 * plannerHour) << c.name;
            EXPECT_EQ(reminder.id, reminder.whenMs) << c.name;
            EXPECT_EQ(reminder.badge, c.dueIn20h) << c.name;
            EXPECT_EQ(plannerArg(reminder, "NUM_DAYS"), QString::number(c.promised)) << c.name;
            // keepTime exempts the reminder from quiet hours, as the quiet-hours table shows for a
            // streak at 03:30.
            EXPECT_TRUE(reminder.keepTime) << c.name;
            EXPECT_FALSE(reminder.titleKey || reminder.payload) << c.name;
        }
        if (planned.size() == 2) {
            // The warning comes two hours out and carries no badge; its currentStreak is the
            // computed streak, so a streak of six says 6 while the reminder's NUM_DAYS says 7.
            EXPECT_EQ(planned[1].whenMs, plannerNow + 2 * plannerHour) << c.name;
            EXPECT_EQ(planned[1].badge, 0) << c.name;
            EXPECT_EQ(plannerArg(planned[1], "currentStreak"), QString::number(c.streak)) << c.name;
        }
    }
}

TEST(ReminderPlanner, ReviewReminderKeysBadgeAndCount)
{
    // hours is the offset of the single count entry, due is the count stored there, and badge and
    // shown are the capped badge and the nbToReview text.
    struct Case {
        int hours;
        int due;
        QString key;
        int badge;
        QString shown;
    };
    // The key depends on both the offset and the count: 24 h with 0 due gives noCardsToReview and
    // with 49 gives _1, while 50 falls through to _6. The badge stops at 50, and the text becomes
    // "50+" only above 50, so 51 reads "50+" while 50 reads "50".
    const Case cases[] = {
        {24, 0, "noCardsToReview", 0, "0"},
        {24, 49, "cardsToReviewNotif_1", 49, "49"},
        // 50 is neither fewer nor more than 50: the later rules take it.
        {24, 50, "cardsToReviewNotif_6", 50, "50"},
        {48, 120, "cardsToReviewNotif_2", 50, "50+"},
        {48, 10, "cardsToReviewNotif_3", 10, "10"},
        {72, 10, "cardsToReviewNotif_4", 10, "10"},
        {72, 60, "cardsToReviewNotif_5", 50, "50+"},
        {120, 300, "cardsToReviewNotif_6", 50, "50+"},
        {168, 5, "cardsToReviewNotif_7", 5, "5"},
        {720, 5, "cardsToReviewNotif_8", 5, "5"},
        {1440, 51, "cardsToReviewNotif_8", 50, "50+"},
    };
    for (const auto &c : cases) {
        const qint64 when = plannerNow + c.hours * plannerHour;
        // The map holds one count at the reminder's own time, 80 cards are known, and the random
        // source always draws 0; seven reminders come back anyway, one for each fixed offset.
        const auto planned = planReviewReminders("German", 80, {{when, c.due}}, plannerNow, plannerParis, [](int) { return 0; });
        ASSERT_EQ(planned.size(), 7u) << c.hours;
        const auto *p = plannedAt(planned, when);
        ASSERT_NE(p, nullptr) << c.hours;
        EXPECT_EQ(p->bodyKey, c.key) << c.hours << " h, " << c.due;
        EXPECT_EQ(p->badge, c.badge) << c.hours << " h, " << c.due;
        EXPECT_EQ(plannerArg(*p, "nbToReview"), c.shown) << c.hours << " h, " << c.due;
        EXPECT_EQ(plannerArg(*p, "nbCardsKnown"), "80");
        EXPECT_EQ(plannerArg(*p, "lngName"), "German");
        // xSeconds is the same "10" in every row, whatever the offset or count.
        EXPECT_EQ(plannerArg(*p, "xSeconds"), "10");
        EXPECT_EQ(p->kind, NotifKind::reviewReminder);
        // Review reminders leave keepTime false, so quiet hours may move them.
        EXPECT_FALSE(p->keepTime);
    }
}

TEST(ReminderPlanner, ALearnerWithoutKnownCardsGetsTheSevenStartReminders)
{
    // The two values the fake random source hands out, in order; at() throws if a third draw is
    // asked for.
    std::vector<int> draws = {0, 2};
    size_t next = 0;
    const auto planned = planReviewReminders("English", 0, {}, plannerNow, plannerParis, [&](int n) {
        // Each draw is asked for with n = 3, so the expected values fall in 0..2.
        EXPECT_EQ(n, 3);
        return draws.at(next++);
    });
    QStringList keys;
    QList<qint64> hours;
    for (const auto &p : planned) {
        keys << p.bodyKey;
        hours << (p.whenMs - plannerNow) / plannerHour;
    }
    // The seven fixed offsets, from one day up to 1440 h (sixty days).
    EXPECT_EQ(hours, QList<qint64>({24, 48, 72, 120, 168, 720, 1440}));
    // Draw 0 picks _1 at 120 h and draw 2 picks _3 at 168 h; the other five keys are fixed.
    EXPECT_EQ(keys, QStringList({"noCardsKnownNotif_1", "noCardsKnownNotif_2", "noCardsKnownNotif_3", "noCardsKnownNotif_1",
                                 "noCardsKnownNotif_3", "noCardsKnownNotif_3", "noCardsKnownNotif_3"}))
        << "120 and 168 hours are drawn at random";
    // Exactly two draws are consumed, one for each randomised slot.
    EXPECT_EQ(next, 2u);
}

TEST(ReminderPlanner, QuietHoursMoveOnlyReviewRemindersTwelveHours)
{
    struct Case {
        const char *name;
        qint64 when;
        bool keepTime;
        qint64 expected;
    };
    // A review reminder before 10:00 moves forward twelve hours: 03:30 becomes 15:30 and 09:59
    // becomes 21:59. Times from 10:00 to 23:30 stay put, and a keepTime notification never moves.
    const Case cases[] = {
        {"review at 03:30", plannerParisMs(2026, 5, 12, 3, 30), false, plannerParisMs(2026, 5, 12, 15, 30)},
        {"streak at 03:30", plannerParisMs(2026, 5, 12, 3, 30), true, plannerParisMs(2026, 5, 12, 3, 30)},
        {"review at midnight", plannerParisMs(2026, 5, 12, 0, 0), false, plannerParisMs(2026, 5, 12, 12, 0)},
        {"review at 09:59", plannerParisMs(2026, 5, 12, 9, 59), false, plannerParisMs(2026, 5, 12, 21, 59)},
        {"review at 10:00", plannerParisMs(2026, 5, 12, 10, 0), false, plannerParisMs(2026, 5, 12, 10, 0)},
        {"review at 23:30", plannerParisMs(2026, 5, 12, 23, 30), false, plannerParisMs(2026, 5, 12, 23, 30)},
        // Twelve real hours across the spring change: 01:30 CET becomes 14:30 CEST.
        {"review on the night clocks go forward", plannerParisMs(2026, 3, 29, 1, 30), false, plannerParisMs(2026, 3, 29, 14, 30)},
    };
    for (const auto &c : cases) {
        PlannedNotification p;
        // id and time start equal, so the second check shows the id is moved along with the time.
        p.id = p.whenMs = c.when;
        p.keepTime = c.keepTime;
        const auto moved = applyDisturbingHours(p, plannerParis);
        EXPECT_EQ(moved.whenMs, c.expected) << c.name;
        EXPECT_EQ(moved.id, c.expected) << c.name << ": the id follows the time";
    }
}

// The count of a reminder that quiet hours move is the count at the moment it is shown.
TEST(ReminderPlanner, AReminderMovedByQuietHoursTellsTheCountOfItsOwnMoment)
{
    struct Case {
        const char *name;
        qint64 now;
        int hours;
        qint64 shownAt;
    };
    // 09:34 lies inside the quiet hours, so a reminder planned a whole number of days later also
    // lands there and is moved to 21:34.
    const qint64 early = plannerParisMs(2026, 5, 12, 9, 34);
    const Case cases[] = {
        // Onto the 36-hour interval's moment, which is counted once.
        {"24 h from 09:34, shown at 21:34", early, 24, plannerParisMs(2026, 5, 13, 21, 34)},
        {"48 h from 09:34, shown at 21:34", early, 48, plannerParisMs(2026, 5, 14, 21, 34)},
        {"24 h from 10:00, not moved", plannerNow, 24, plannerNow + 24 * plannerHour},
    };
    for (const auto &c : cases) {
        // The times at which due counts must be known; each shown moment has to appear exactly
        // once, so no moment is counted twice.
        const auto times = reviewCountTimes(c.now, plannerParis);
        EXPECT_EQ(std::count(times.begin(), times.end(), c.shownAt), 1) << c.name;
        const auto futures = futureTimesForIntervals(c.now);
        // The interval table's times open the list, and the extra shown moments follow them.
        EXPECT_TRUE(std::equal(futures.begin(), futures.end(), times.begin())) << c.name << ": the table's times first";

        // One card due by the planned moment, a second one by the moment it is shown.
        const qint64 planned = c.now + c.hours * plannerHour;
        std::map<qint64, int> counts;
        // Count 1 before the shown moment and 2 from it on: a reminder reporting 2 proves it read
        // the count of its shown moment, not of its planned one. In the 10:00 row nothing moves,
        // so both moments are the same.
        for (const qint64 t : times)
            counts[t] = t >= c.shownAt ? 2 : 1;
        const auto reminders = planReviewReminders("German", 80, counts, c.now, plannerParis, [](int) { return 0; });
        const auto *p = plannedAt(reminders, planned);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(plannerArg(*p, "nbToReview"), "2") << c.name;
        EXPECT_EQ(p->badge, 2) << c.name;
        // Moving the reminder through quiet hours lands exactly on the moment whose count it
        // reported.
        EXPECT_EQ(applyDisturbingHours(*p, plannerParis).whenMs, c.shownAt) << c.name;
    }
}

TEST(ReminderPlanner, EvergreenPicks)
{
    // Fields in order: the general page, the French-interface and Italian-interface variants, the
    // social page, the podcast page and the podcast target.
    const EvergreenLinks links{"https://v/all", "https://v/fr", "https://v/it", "https://social", "https://podcast", "en_target"};
    // days counts days since install, started says whether reviewing has begun, seen lists title
    // keys already shown, and an empty id means nothing is picked.
    struct Case {
        const char *name;
        int days;
        bool started;
        QString learning;
        QString ui;
        QStringList seen;
        std::optional<QString> id;
        QString url;
        QString target;
    };
    const QStringList first = {"evergreenPushMsg1Title"};
    const QStringList firstTwo = {"evergreenPushMsg1Title", "evergreenPushMsg2Title"};
    const QStringList firstThree = firstTwo + QStringList{"evergreenPushMsg3Title"};
    // Nothing is picked on install day, and the welcome message comes first. Messages 2, 3 and 4
    // follow once the earlier ones are seen, and message 4 is picked only for English learners.
    // Message 2's page depends on the interface language only when the learning language is
    // English. Past those, specific days pick day messages for started or not-started learners,
    // other days pick nothing, and a day message already seen is not picked again.
    const Case cases[] = {
        {"install day", 0, false, "de", "fr", {}, std::nullopt, "", ""},
        {"day 1: welcome", 1, false, "de", "fr", {}, "evergreenPushMsg1Title", "", "all"},
        {"day 1, welcome seen, not started", 1, false, "de", "fr", first, "NoStartToReviewFirstWeekNotif_title_1", "", "all"},
        {"day 1, welcome seen, started", 1, true, "de", "fr", first, "startToReviewFirstNotif_title_1", "", "all"},
        {"day 12, English from French", 12, true, "en", "fr", first, "evergreenPushMsg2Title", "https://v/fr", "all"},
        {"day 12, English from Italian", 12, true, "en", "it", first, "evergreenPushMsg2Title", "https://v/it", "all"},
        {"day 12, German from French", 12, true, "de", "fr", first, "evergreenPushMsg2Title", "https://v/all", "all"},
        {"day 30: social page", 30, true, "de", "fr", firstTwo, "evergreenPushMsg3Title", "https://social", "all"},
        {"day 30, English: podcast", 30, true, "en", "fr", firstThree, "evergreenPushMsg4Title", "https://podcast", "en_target"},
        {"day 30, German: nothing", 30, true, "de", "fr", firstThree, std::nullopt, "", ""},
        {"day 20, not started", 20, false, "de", "fr", firstThree, "NoStartToReviewThirdWeekNotif_title_5", "", "all"},
        {"day 25, not started", 25, false, "de", "fr", firstThree, "NoStartToReviewThirdWeekNotif_title_3", "", "all"},
        {"day 29, not started", 29, false, "de", "fr", firstThree, "NoStartToReviewThirdWeekNotif_title_7", "", "all"},
        {"day 60, not started", 60, false, "de", "fr", firstThree, std::nullopt, "", ""},
        {"day 90, started", 90, true, "de", "fr", firstThree, "startToReviewLastMonthNotif_title_2", "", "all"},
        {"day 91, started", 91, true, "de", "fr", firstThree, std::nullopt, "", ""},
        {"day 180, started", 180, true, "de", "fr", firstThree, "startToReviewLastMonthNotif_title_5", "", "all"},
        {"day 210, started", 210, true, "de", "fr", firstThree, std::nullopt, "", ""},
        {"day message already seen", 16, true, "de", "fr", firstThree + QStringList{"startToReviewSecondWeeksNotif_title_1"},
         std::nullopt, "", ""},
    };
    for (const auto &c : cases) {
        EvergreenInput in;
        in.days = c.days;
        in.started = c.started;
        in.learningLanguage = c.learning;
        in.interfaceLanguage = c.ui;
        const QSet<QString> seen(c.seen.begin(), c.seen.end());
        // seen is a predicate over title keys, answered from the case's set; the lambda holds a
        // reference, so the set must outlive the call.
        in.seen = [&seen](const QString &key) { return seen.contains(key); };
        const auto pick = pickEvergreen(in, links);
        ASSERT_EQ(pick.has_value(), c.id.has_value()) << c.name;
        if (!pick)
            continue;
        EXPECT_EQ(pick->id, *c.id) << c.name;
        // The text key is derived from the id: "Title" becomes "Text" and "_title_" becomes
        // "_text_", so evergreenPushMsg2Title pairs with evergreenPushMsg2Text.
        EXPECT_EQ(pick->textKey, QString(*c.id).replace("Title", "Text").replace("_title_", "_text_")) << c.name;
        EXPECT_EQ(pick->url, c.url) << c.name;
        EXPECT_EQ(pick->target, c.target) << c.name;

        const auto planned = evergreenNotification(*pick, plannerNow);
        // Planned 25 minutes after now, that is 1,500,000 ms.
        EXPECT_EQ(planned.whenMs, plannerNow + 25 * 60000) << c.name;
        EXPECT_EQ(planned.titleKey, pick->id);
        // The payload carries the page and target of the pick plus a fixed third field, "EG".
        EXPECT_EQ(planned.payload, (NotifPayload{c.url, c.target, "EG"}));
        EXPECT_TRUE(planned.keepTime);
    }
}

TEST(ReminderPlanner, TestModeSpreadsEverythingFifteenSecondsApartInDueOrder)
{
    std::vector<PlannedNotification> planned;
    // The offsets are deliberately out of order, 48, 2 and 20 hours, to show that the output is
    // sorted by due time.
    for (const qint64 offset : {48 * plannerHour, 2 * plannerHour, 20 * plannerHour}) {
        PlannedNotification p;
        p.id = p.whenMs = plannerNow + offset;
        // The body key records each notification's offset in hours, so the output order can be
        // read back.
        p.bodyKey = QString::number(offset / plannerHour);
        planned.push_back(p);
    }
    const auto compressed = compressForTest(planned, plannerNow);
    QStringList order;
    for (size_t i = 0; i < compressed.size(); ++i) {
        order << compressed[i].bodyKey;
        // The i-th notification in due order fires (i + 1) * 15 s after now: 15 s, 30 s, then 45
        // s.
        EXPECT_EQ(compressed[i].whenMs, plannerNow + qint64(i + 1) * 15000);
        EXPECT_EQ(compressed[i].id, compressed[i].whenMs);
    }
    EXPECT_EQ(order, QStringList({"2", "20", "48"}));
}

TEST(ReminderPlanner, IntervalTimesFollowTheTable)
{
    const auto times = futureTimesForIntervals(plannerNow);
    // Seventeen times: the first at 4 h, the fifth (index 4) at 24 h and the last at 1440 h.
    ASSERT_EQ(times.size(), 17u);
    EXPECT_EQ(times.front(), plannerNow + 4 * plannerHour);
    EXPECT_EQ(times[4], plannerNow + 24 * plannerHour);
    EXPECT_EQ(times.back(), plannerNow + 1440 * plannerHour);
}
