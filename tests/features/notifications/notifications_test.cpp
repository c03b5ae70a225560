/*
 * Tests the reminder planner behind notificationsProvider and the per-language notification text
 * tables. The RemindersTest fixture supplies a container, a fake clock and timers, a database of
 * cards and stats, and a recording notifier. The notifier exposes its scheduled list, its cancel
 * and init counts, its badges and a hold gate, which the tests inspect. Each refresh shows up as
 * one more cancel followed by a new plan. Texts come from JSON tables loaded by
 * NotificationStrings, which fill placeholders, pick plural forms and turn markup into plain text.
 * The tests check which messages are planned, when, and in which words, and how concurrent
 * refreshes, setting changes, opting out and push failures are handled.
 */
#include "core/analytics/analytics.h"
#include "features/product/course.h"
#include "features/notifications/notifications.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notification_texts.h"
#include "features/notifications/reminders_fixture.h"
#include "features/progress/progress_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/plural_text.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tolva;

namespace {
// Awaits the task and then sets the flag, so a detached start can report completion to a test that
// polls.
QCoro::Task<void> remindersTrack(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// Loads the table for the language, waits for it, and resolves the key. The "<missing>" fallback
// makes an absent key fail visibly instead of comparing as empty.
QString remindersText(const QString &lang, const QString &key, const NotifArgs &args = {})
{
    return test::await(NotificationStrings::load(lang))->resolve(key, args).value_or(QStringLiteral("<missing>"));
}

// Keeps every opt-in value reported, in order, so a test can check that one switch reports exactly
// once.
struct OptInRecorder final : Analytics {
    void logNotificationOptIn(bool enabled) override { optIns.push_back(enabled); }
    std::vector<bool> optIns;
};
} // namespace

class NotificationsTest : public test::RemindersTest {
protected:
    // The answer given on the device of one test is not the next test's.
    void TearDown() override
    {
        // The consent file sits in the same directory as the pending notifications file. It is
        // removed before the base TearDown runs.
        QFile::remove(QFileInfo(pendingNotificationsFile()).absolutePath() + QStringLiteral("/reminders_consent"));
        test::RemindersTest::TearDown();
    }
};

// Japanese and Chinese are reached both by their codes and by "jp" and "cn". Korean has its own
// entry. In the sentence cases, a capitalised name appears in lower case inside a French or
// Spanish sentence but keeps its capital at the start ("Anglais :"). German and English have no
// fixed text and only need to contain the name unchanged.
TEST(NotificationTexts, TheLanguageIsNamedByItsOwnCodeAndInLowerCaseInsideASentence)
{
    const auto fr = lookupAppLocalizations(QStringLiteral("fr"));
    for (const char *code : {"ja", "jp"})
        EXPECT_EQ(notificationLanguageName(*fr, QString::fromLatin1(code)), fr->text<"language_ja">()) << code;
    for (const char *code : {"zh", "cn"})
        EXPECT_EQ(notificationLanguageName(*fr, QString::fromLatin1(code)), fr->text<"language_zh">()) << code;
    EXPECT_EQ(notificationLanguageName(*fr, QStringLiteral("ko")), fr->text<"language_ko">());

    struct Case {
        const char *lang, *key, *name, *text;
    };
    const Case cases[] = {
        {"fr", "cardsToReviewNotif_1", "Anglais", "12 cartes sont prêtes à réviser. Entretenez votre anglais\u00a0!"},
        {"fr", "noCardsKnownNotif_3", "Anglais", "Anglais\u00a0: dix secondes suffisent pour votre première carte."},
        {"fr", "noCardsKnownNotif_2", "Japonais", "Votre cours est prêt (japonais). Vos premiers mots en quelques minutes."},
        {"es", "noCardsKnownNotif_3", "Inglés", "¿Sigues pensando en el inglés? Diez segundos bastan para la primera tarjeta."},
        {"de", "cardsToReviewNotif_1", "Englisch", nullptr},
        {"en", "cardsToReviewNotif_1", "English", nullptr},
    };
    for (const Case &c : cases) {
        const QString text = remindersText(QString::fromLatin1(c.lang), QString::fromLatin1(c.key),
                                           {{"nbToReview", "12"}, {"lngName", QString::fromUtf8(c.name)}, {"xSeconds", "10"}});
        if (c.text)
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.lang << " " << c.key;
        else
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.name))) << text.toStdString() << ": the name as it is";
    }
}

// Installed a day ago, the plan has eight entries. The first is the start reminder, due in exactly
// 24 hours with no payload. The last is an evergreen message due in 25 minutes, with a payload and
// a shown mark. Because evergreenPushMsg1Title is marked seen, a different evergreen is chosen.
// The mark is not written at planning time. One badge of 0 is set because no card is due.
TEST_F(NotificationsTest, AFreshLearnerGetsTheStartRemindersAndTheDayMessage)
{
    installedDaysAgo(1);
    markSeen(QStringLiteral("evergreenPushMsg1Title"));
    auto &c = makeContainer();
    test::await(c.readNotifier(notificationsProvider).refresh());

    ASSERT_EQ(notifier->scheduled.size(), 8u);
    const qint64 now = clock->nowMs();
    const NotifArgs args = {{"nbToReview", "0"}, {"nbCardsKnown", "0"}, {"lngName", "German"}, {"xSeconds", "10"}};
    EXPECT_EQ(notifier->scheduled[0].body, remindersText("en", "noCardsKnownNotif_1", args));
    EXPECT_EQ(notifier->scheduled[0].body, "Learning German takes 10 seconds a card. Start with your first ones today.");
    EXPECT_EQ(notifier->scheduled[0].title, "Quendrel");
    EXPECT_EQ(notifier->scheduled[0].when.toMSecsSinceEpoch(), now + 24 * 3600000);
    EXPECT_EQ(notifier->scheduled[0].payload, std::nullopt);

    const auto &evergreen = notifier->scheduled.back();
    EXPECT_EQ(evergreen.title, remindersText("en", "NoStartToReviewFirstWeekNotif_title_1"));
    EXPECT_EQ(evergreen.body, remindersText("en", "NoStartToReviewFirstWeekNotif_text_1"));
    EXPECT_EQ(evergreen.when.toMSecsSinceEpoch(), now + 25 * 60000);
    EXPECT_EQ(evergreen.payload, QStringLiteral(R"({"url":"","target":"all","type":"EG"})"));
    EXPECT_EQ(evergreen.shownMark, "evergreen_seen_NoStartToReviewFirstWeekNotif_title_1");
    EXPECT_EQ(localParam("evergreen_seen_NoStartToReviewFirstWeekNotif_title_1"), std::nullopt) << "planned is not seen";
    EXPECT_EQ(notifier->badges, std::vector<int>{0});
}

// Saturday and Sunday, no Monday, a review on Tuesday: the saved 2 is shown, and a review on
// Wednesday makes the streak 2 again, not 3. The reminder promises what the tabs will show.
TEST_F(NotificationsTest, TheStreakReminderPromisesWhatAReviewAtItsMomentShows)
{
    // Reviews fall three days ago, two days ago and an hour ago, with a saved streak of 2, so the
    // day between them is missed.
    addCards({test::card(1)});
    addStats({test::stat(1, 1)});
    const QDateTime now = clock->now();
    const auto reviewedAt = [this](const QDateTime &at) {
        exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, 'nbCardReviewed', '4')"), {double(at.toMSecsSinceEpoch())});
    };
    reviewedAt(now.addDays(-3));
    reviewedAt(now.addDays(-2));
    reviewedAt(now.addSecs(-3600));
    exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('currentLearningStreak', '2')"));
    auto &c = makeContainer();
    EXPECT_EQ(test::await(c.readFuture(progressCountersProvider)).streak, 2) << "the saved streak, after the day off";

    test::await(c.readNotifier(notificationsProvider).refresh());
    // The streak reminder is found by its exact time, 20 hours after now.
    const qint64 reminderAt = now.toMSecsSinceEpoch() + 20 * 3600000;
    const auto found = std::find_if(notifier->scheduled.begin(), notifier->scheduled.end(),
                                    [reminderAt](const ScheduledNotification &n) { return n.when.toMSecsSinceEpoch() == reminderAt; });
    ASSERT_NE(found, notifier->scheduled.end());
    const QString promise = found->body;

    // A review five minutes after the reminder's time still gives a streak of 2. The promised text
    // must therefore carry 2.
    clock->set(reminderAt + 5 * 60000);
    reviewedAt(clock->now());
    const int shown = test::await(c.readFuture(progressCountersProvider)).streak;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(promise, remindersText("en", "reviewCardsIncreaseStreak", {{"NUM_DAYS", QString::number(shown)}}));
}

// Planned at 09:34, the 24-hour reminder is shown at 21:34 the next day: one card is due by
// 09:34, two by 21:34, as the home then says.
TEST_F(NotificationsTest, AReviewReminderMovedByQuietHoursSaysTheCountOfItsMoment)
{
    // Card 1 falls due 10 hours after 09:34 and card 2 30 hours after. At 09:34 the next day only
    // card 1 is due. At 21:34 the next day, 36 hours on, both are due, so the body and the badge
    // carry 2.
    clock->set(QDateTime(QDate(2026, 5, 12), QTime(9, 34), test::remindersParis()).toMSecsSinceEpoch());
    const double nowSeconds = double(clock->nowMs()) / 1000.0;
    addCards({test::card(1), test::card(2)});
    addStats({test::stat(1, 1).due(nowSeconds + 10 * 3600), test::stat(2, 1).due(nowSeconds + 30 * 3600)});
    auto &c = makeContainer();
    test::await(c.readNotifier(notificationsProvider).refresh());

    const qint64 shownAt = QDateTime(QDate(2026, 5, 13), QTime(21, 34), test::remindersParis()).toMSecsSinceEpoch();
    const auto found = std::find_if(notifier->scheduled.begin(), notifier->scheduled.end(),
                                    [shownAt](const ScheduledNotification &n) { return n.when.toMSecsSinceEpoch() == shownAt; });
    ASSERT_NE(found, notifier->scheduled.end());
    EXPECT_EQ(found->body, remindersText("en", "cardsToReviewNotif_1", {{"nbToReview", "2"}, {"nbCardsKnown", "2"}, {"lngName", "German"}, {"xSeconds", "10"}}));
    EXPECT_EQ(found->badge, 2);
}

// The first refresh stores the clock's now in milliseconds. An unreadable value such as "soon" is
// kept as it is and counts as day 0. The day-0 plan has seven entries, one fewer than a day-one
// plan with its day message.
TEST_F(NotificationsTest, TheInstallDateIsStoredByTheFirstRefreshAndAnUnreadableOneCountsAsToday)
{
    auto &c = makeContainer();
    test::await(c.readNotifier(notificationsProvider).refresh());
    EXPECT_EQ(localParam("app_install_date"), QString::number(clock->nowMs()));

    setLocalParam("app_install_date", "soon");
    test::await(c.readNotifier(notificationsProvider).refresh());
    EXPECT_EQ(localParam("app_install_date"), "soon") << "nothing is stored over an unreadable date";
    EXPECT_EQ(notifier->scheduled.size(), 7u) << "day 0 has no message";
}

// The sink is replaced by a real desktop notifier on a connection with no bus. It has no
// notification service and can only record what it would show.
TEST_F(NotificationsTest, AnEvergreenMessageIsNotSeenWhenPlannedNorWhenOnlyRecorded)
{
    installedDaysAgo(1);
    const QString pendingFile = _dir.filePath(QStringLiteral("pending.json"));
    std::shared_ptr<DesktopNotifier> desktop;
    auto &c = makeContainer({notificationSinkProvider.overrideWith([&desktop, pendingFile](Ref &ref) -> LocalNotifierPtr {
        auto made = makeApplicationNotifier(ref.container(), QDBusConnection(QStringLiteral("tolva-no-bus")), pendingFile);
        desktop = std::dynamic_pointer_cast<DesktopNotifier>(made);
        return made;
    })});
    auto &reminders = c.readNotifier(notificationsProvider);
    const auto pendingTitles = [&desktop] {
        QStringList titles;
        for (const auto &n : desktop->pending())
            titles << n.title;
        return titles;
    };
    const QString welcome = remindersText("en", "evergreenPushMsg1Title");

    test::await(reminders.refresh());
    EXPECT_TRUE(pendingTitles().contains(welcome));
    // A refresh inside the 25 minutes cancels the message: it must come back.
    timers->advance(10 * 60000);
    test::await(reminders.refresh());
    EXPECT_TRUE(pendingTitles().contains(welcome));
    EXPECT_EQ(localParam("evergreen_seen_evergreenPushMsg1Title"), std::nullopt);

    // After 25 more minutes the replanned message falls due and is recorded. The seen mark stays
    // unset because recording is not showing, so the next refresh plans the message again.
    timers->advance(25 * 60000);
    ASSERT_EQ(desktop->recorded().size(), 1u) << "no notification service: recorded";
    EXPECT_EQ(desktop->recorded()[0].title, welcome);
    test::processEvents();
    EXPECT_EQ(localParam("evergreen_seen_evergreenPushMsg1Title"), std::nullopt) << "recorded is not shown: not seen";

    test::await(reminders.refresh());
    EXPECT_TRUE(pendingTitles().contains(welcome)) << "planned again until it is really shown";
}

// The gate stops the first refresh after its cancel. Three further requests arrive while it is
// held, and one of them passes true. All three share a single follow-up, so cancels reaches 2 and
// not 4, and each caller completes only when the follow-up does. Because one request asked for
// test mode, entry i falls at now + (i + 1) × 15000 ms.
TEST_F(NotificationsTest, RequestsDuringARefreshAreServedByOneFollowUpInTestModeWhenAnyAskedForIt)
{
    auto &c = makeContainer();
    auto &reminders = c.readNotifier(notificationsProvider);
    const OneShot<> firstGate;
    notifier->hold = firstGate;
    bool d1 = false, d2 = false, d3 = false, d4 = false;
    startDetached(remindersTrack(reminders.refresh(), &d1));
    ASSERT_TRUE(test::processUntil([&] { return notifier->cancels == 1; }));

    startDetached(remindersTrack(reminders.refresh(false), &d2));
    startDetached(remindersTrack(reminders.refresh(true), &d3));
    startDetached(remindersTrack(reminders.refresh(false), &d4));
    const OneShot<> secondGate;
    notifier->hold = secondGate;
    OneShot<>(firstGate).set();
    ASSERT_TRUE(test::processUntil([&] { return d1 && notifier->cancels == 2; })) << "exactly one follow-up";
    test::processEvents();
    EXPECT_FALSE(d2 || d3 || d4) << "the waiting callers complete with the follow-up";

    notifier->hold.reset();
    OneShot<>(secondGate).set();
    ASSERT_TRUE(test::processUntil([&] { return d2 && d3 && d4; }));
    test::processEvents();
    EXPECT_EQ(notifier->cancels, 2);
    ASSERT_FALSE(notifier->scheduled.empty());
    for (size_t i = 0; i < notifier->scheduled.size(); ++i)
        EXPECT_EQ(notifier->scheduled[i].when.toMSecsSinceEpoch(), clock->nowMs() + qint64(i + 1) * 15000) << "test mode";
}

// A locale change and a course change made in the same turn give one replan. It uses the German
// table and the German name of Italian, and only the first 30 characters are compared. A later
// switch to "de_AT" keeps the language "de" and replans nothing.
TEST_F(NotificationsTest, LanguageAndCourseChangesInOneTurnReplanOnce)
{
    auto &c = makeContainer();
    c.readNotifier(notificationsProvider);
    test::processEvents();
    ASSERT_EQ(notifier->cancels, 0);

    c.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de_DE")));
    c.readNotifier(courseProvider).set(Course(QStringLiteral("it")));
    ASSERT_TRUE(test::processUntil([&] { return notifier->cancels >= 1 && !notifier->scheduled.empty(); }));
    test::processEvents();
    EXPECT_EQ(notifier->cancels, 1);
    EXPECT_EQ(notifier->scheduled[0].body.left(30),
              remindersText("de", "noCardsKnownNotif_1", {{"lngName", "Italienisch"}, {"xSeconds", "10"}}).left(30))
        << "the German table, and the name of the new course's language";

    c.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de_AT")));
    test::processEvents();
    EXPECT_EQ(notifier->cancels, 1) << "another region of the same language";
}

// setActivated(false) stores "false" in the variable table and reports one opt-out. It cancels
// once more, making 2 with the first refresh, and schedules nothing.
TEST_F(NotificationsTest, SwitchingRemindersOffStoresItReportsItAndPlansNothing)
{
    auto analytics = std::make_shared<OptInRecorder>();
    auto &c = makeContainer({analyticsProvider.overrideWithValue(AnalyticsPtr(analytics))});
    test::await(c.readNotifier(notificationsProvider).refresh());
    ASSERT_FALSE(notifier->scheduled.empty());

    test::await(c.readNotifier(notificationsProvider).setActivated(false));
    EXPECT_EQ(select("SELECT value FROM variable WHERE name = 'isLocalNotificationsActivated'").at(0).textValue("value"), "false");
    EXPECT_EQ(analytics->optIns, std::vector<bool>{false});
    EXPECT_EQ(notifier->cancels, 2);
    EXPECT_TRUE(notifier->scheduled.empty());
}

// initAndRefresh initialises once and refreshes once even though the push topic call fails.
// fcm_lang_topic stays unset after the failure.
TEST_F(NotificationsTest, TheStartUpInitialisesThenPlansAndSurvivesAPushFailure)
{
    auto &c = makeContainer();
    c.read(pushMessagingProvider)->failNextTopicCall(QStringLiteral("offline"));
    test::await(c.readNotifier(notificationsProvider).initAndRefresh());
    EXPECT_EQ(notifier->inits, 1);
    EXPECT_EQ(notifier->cancels, 1);
    EXPECT_FALSE(notifier->scheduled.empty());
    EXPECT_EQ(localParam("fcm_lang_topic"), std::nullopt) << "the failed subscription is tried again next time";
    EXPECT_EQ(c.readNotifier(notificationsProvider).initCount(), 1);
}

// A count chooses the form its language gives it; "50+" counts as 50.
TEST(NotificationTexts, CountsTakeThePluralFormOfTheirLanguage)
{
    struct Case {
        const char *lang, *key, *count, *text;
    };
    // Polish uses "one" for 1, "few" for 2 to 4 and for 22, and "many" for 5 to 21, which includes
    // 12. Read as 50, "50+" takes "many". English and French use the singular only for 1.
    const Case cases[] = {
        {"en", "cardsToReviewNotif_6", "1", "It has been a while! 1 French card is waiting for you."},
        {"en", "cardsToReviewNotif_6", "2", "It has been a while! 2 French cards are waiting for you."},
        {"en", "cardsToReviewNotif_7", "1", "A week without French? 1 card is ready to come back."},
        {"en", "cardsToReviewNotif_7", "50+", "A week without French? 50+ cards are ready to come back."},
        {"en", "noCardsToReview", "1", "You know 1 French card. Learn new ones to keep going!"},
        {"fr", "cardsToReviewNotif_2", "1", "1 carte vous attend. Une courte révision maintenant fait gagner du temps."},
        {"fr", "cardsToReviewNotif_2", "3", "3 cartes vous attendent. Une courte révision maintenant fait gagner du temps."},
        {"de", "cardsToReviewNotif_8", "1", "Wir vermissen dich! 1 Karte wartet."},
        {"es", "cardsToReviewNotif_7", "1", "¿Una semana sin repasar? 1 tarjeta está lista."},
        {"pt", "noCardsToReview", "1", "Você conhece 1 cartão. Aprenda novos!"},
        {"pl", "cardsToReviewNotif_2", "1", "1 fiszka czeka. Krótka powtórka teraz oszczędza czas."},
        {"pl", "cardsToReviewNotif_2", "3", "3 fiszki czekają. Krótka powtórka teraz oszczędza czas."},
        {"pl", "cardsToReviewNotif_2", "12", "12 fiszek czeka. Krótka powtórka teraz oszczędza czas."},
        {"pl", "cardsToReviewNotif_2", "22", "22 fiszki czekają. Krótka powtórka teraz oszczędza czas."},
        {"pl", "cardsToReviewNotif_2", "50+", "50+ fiszek czeka. Krótka powtórka teraz oszczędza czas."},
    };
    for (const Case &c : cases) {
        const QString count = QString::fromLatin1(c.count);
        const QString text = remindersText(QString::fromLatin1(c.lang), QString::fromLatin1(c.key),
                                           {{"nbToReview", count}, {"nbCardsKnown", count}, {"lngName", "French"}});
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.lang << " " << c.key << " " << c.count;
    }
}

// Every plural choice of the tables can be read and gives the forms its language needs.
TEST(NotificationTexts, PluralChoicesHaveTheFormsOfTheirLanguage)
{
    // Every table must open and parse. Each plural choice, once an optional "=0" is removed and
    // the forms are sorted, must have exactly "one" and "other", or "few", "many", "one" and
    // "other" for Polish. Sorting makes the order in the source irrelevant. Every language must
    // have at least one choice.
    for (const char *lang : {"en", "fr", "es", "it", "de", "pt", "pl"}) {
        QFile file(QStringLiteral(":/assets/notifications/notif_%1.json").arg(QString::fromLatin1(lang)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << lang;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        QStringList expected = QString::fromLatin1(lang) == u"pl" ? QStringList{"few", "many", "one", "other"} : QStringList{"one", "other"};
        int choices = 0;
        for (auto it = table.begin(); it != table.end(); ++it) {
            const auto read = pluralChoicesOf(it.value().toString());
            ASSERT_TRUE(read.has_value()) << lang << " " << it.key().toStdString();
            for (const PluralChoice &choice : *read) {
                QStringList forms = choice.forms;
                forms.removeAll(QStringLiteral("=0"));
                forms.sort();
                EXPECT_EQ(forms, expected) << lang << " " << it.key().toStdString();
                ++choices;
            }
        }
        EXPECT_GT(choices, 0) << lang << ": the counts of the reminders have their forms";
    }
}

TEST(NotificationTexts, TablesFallBackToEnglishAndResolveToPlainText)
{
    // Unsupported "ru" loads the English table. Two loads of the same language return the same
    // table.
    EXPECT_EQ(test::await(NotificationStrings::load("ru"))->lang(), "en");
    EXPECT_EQ(test::await(NotificationStrings::load("pl"))->lang(), "pl");
    EXPECT_EQ(test::await(NotificationStrings::load("pl")), test::await(NotificationStrings::load("pl"))) << "read once";

    // Known placeholders are filled and the unknown {b} is left as it is. Tags are stripped, &amp;
    // is decoded and <br/> becomes a newline. A key not in the table gives nullopt.
    const NotificationStrings strings({{"k", "{a} and <b>{a}</b> &amp; {b}<br/>end"}}, "en");
    EXPECT_EQ(strings.resolve("k", {{"a", "1"}}), "1 and 1 & {b}\nend");
    EXPECT_EQ(strings.resolve("missing"), std::nullopt);

    // A sample of keys from each message family must resolve in every one of the seven tables.
    for (const char *lang : {"en", "fr", "es", "it", "de", "pt", "pl"}) {
        const auto table = test::await(NotificationStrings::load(lang));
        for (const char *key : {"reviewCardsIncreaseStreak", "cardsToReviewNotif_8", "evergreenPushMsg4Text",
                                "NoStartToReviewThirdWeekNotif_text_7", "startToReviewLastMonthNotif_title_5"})
            EXPECT_TRUE(table->resolve(key).has_value()) << lang << " " << key;
    }
}
