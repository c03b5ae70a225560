/*
 * Tests the settings screen model and the sign-out flow. SettingsScreenTest builds a
 * ScreenModelWorld whose game service and analytics are replaced by recorders, creates a
 * SettingsScreenModel on its container, and waits for the settings to load. settle() waits for the
 * model's running work and then pumps events, because writes finish asynchronously and the screen
 * updates from provider notices. Other tests build their own world with tracking,
 * reminder-autostart or notifier overrides. SignOutTest stores a password, a sign-in method, an
 * account email and an identity, then checks what a confirmed, cancelled, unanswered or
 * keychain-failing sign-out leaves behind.
 */
#include "core/analytics/analytics.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "core/one_shot.h"
#include "core/widgets/app_lifecycle.h"
#include "core/utils/date_format.h"
#include "features/about_screens/admin_settings_model.h"
#include "features/game_center/game_center_reporter.h"
#include "features/learning/learning_counters.h"
#include "features/localization/app_locale.h"
#include "features/notifications/reminder_autostart.h"
#include "features/notifications/reminders_fixture.h"
#include "features/privacy/privacy_provider.h"
#include "features/settings_screens/settings_screen_model.h"
#include "features/settings_screens/sign_out.h"
#include "features/settings/text_scale.h"
#include "features/account/account_session.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_provider.h"
#include "support/screen_model_world.h"
#include "support/game_center_fakes.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Counts resetUser calls, the one analytics call the sign-out tests check.
class SignOutAnalytics final : public Analytics {
public:
    int resets = 0;
    void resetUser() override { ++resets; }
};

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<SettingsScreenModel>(nullptr, world.container.get());
        // The settings are loaded before the tests start, so the model's first state reflects the
        // stored values.
        await(world.container->readFuture(settingsProvider));
        processEvents();
    }
    void TearDown() override
    {
        // The model is destroyed explicitly, before the world and the recorders it reads from.
        model.reset();
    }
    void settle()
    {
        // running() tracks the model's pending work. processEvents then delivers the notices that
        // work caused.
        await(model->running().wait());
        processEvents();
    }
    std::optional<QString> localParam(const QString &name) { return world.course.localParam(name); }

    std::shared_ptr<RecordingGameCenter> gameService = std::make_shared<RecordingGameCenter>();
    std::shared_ptr<SignOutAnalytics> analytics = std::make_shared<SignOutAnalytics>();
    // The override hands out the fixture's recorder, so the tests can read its signIns count.
    ScreenModelWorld world{{gameCenterServiceProvider.overrideWith([this](Ref &) { return std::shared_ptr<GameCenterService>(gameService); }),
                         analyticsProvider.overrideWithValue(AnalyticsPtr(analytics))}};
    std::unique_ptr<SettingsScreenModel> model;
};

TEST(SettingsScreenRules, ChoicesLabelsAndDates)
{
    // The choices are 5, 10, 20, 30, 40 and 50. A current value not among them is inserted in
    // order, so 15 and 3 appear while 50 adds nothing.
    EXPECT_EQ(reviewSizeChoices(15), (QList<int>{5, 10, 15, 20, 30, 40, 50}));
    EXPECT_EQ(reviewSizeChoices(50), (QList<int>{5, 10, 20, 30, 40, 50}));
    EXPECT_EQ(reviewSizeChoices(3), (QList<int>{3, 5, 10, 20, 30, 40, 50}));

    const AppLocalizationsEn en;
    for (const char *code : {"zh", "ja", "ko", "ru", "ar"})
        EXPECT_FALSE(transcriptionLabel(en, QString::fromLatin1(code)).isEmpty()) << code;
    for (const char *code : {"it", "en", "fr", ""})
        EXPECT_TRUE(transcriptionLabel(en, QString::fromLatin1(code)).isEmpty()) << code;

    // Day, month and year are zero-padded and the time uses 24 hours.
    EXPECT_EQ(numericDateTimeText(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), QStringLiteral("07/03/2025 09:05"));
    // The index is the position among the text-size steps. A value that is not a step shows index
    // 0.
    EXPECT_EQ(textScaleStepIndex(1.15), 1);
    EXPECT_EQ(textScaleStepIndex(2.0), 5);
    EXPECT_EQ(textScaleStepIndex(1.2), 0) << "a value that is not a step shows the first";
}

// Each control writes its own key, and the screen then shows the stored value.
TEST_F(SettingsScreenTest, EachPreferenceWritesItsKeyAndTheScreenShowsIt)
{
    struct Case {
        const char *name;
        std::function<void(SettingsScreenModel &)> change;
        const char *table;
        const char *key;
        const char *stored;
        std::function<bool(const SettingsScreenModel &)> shown;
    };
    // The cases run in order on one model. Turning reverse on stores level 10, the level step then
    // stores 7, and turning it off stores false. Speech goes to the variable table, while playback
    // and session size go to local_param.
    const Case cases[] = {
        {"sound effects", [](auto &m) { m.setSwitch("soundEffects", false); }, "variable", "soundEffectsEnabled", "false",
         [](const auto &m) { return !m.soundEffects(); }},
        {"images", [](auto &m) { m.setSwitch("images", false); }, "variable", "isImagesEnabled", "false",
         [](const auto &m) { return !m.images(); }},
        {"example on the front", [](auto &m) { m.setSwitch("exampleOnFront", false); }, "variable", "isExampleOnFrontEnabled", "false",
         [](const auto &m) { return !m.exampleOnFront(); }},
        {"transcription", [](auto &m) { m.setSwitch("transcription", false); }, "variable", "transcriptionEnabled", "false",
         [](const auto &m) { return !m.transcription(); }},
        {"dark mode", [](auto &m) { m.setSwitch("darkMode", true); }, "variable", "isDarkModeEnabled", "true",
         [](const auto &m) { return m.darkMode(); }},
        {"reverse on", [](auto &m) { m.setReverseEnabled(true); }, "variable", "changeDirectionFromLevel", "10",
         [](const auto &m) { return m.reverseOn() && m.reverseLevel() == 10; }},
        {"reverse level", [](auto &m) { m.setReverseLevel(7); }, "variable", "changeDirectionFromLevel", "7",
         [](const auto &m) { return m.reverseLevel() == 7; }},
        {"reverse off", [](auto &m) { m.setReverseEnabled(false); }, "variable", "reverseLearningEnabled", "false",
         [](const auto &m) { return !m.reverseOn(); }},
        {"speech speed", [](auto &m) { m.setSpeechStep(7); }, "variable", "speechSpeed", "0.7",
         [](const auto &m) { return m.speechStep() == 7; }},
        {"playback speed", [](auto &m) { m.setPlaybackStep(5); }, "local_param", "playbackRate", "0.5",
         [](const auto &m) { return m.playbackStep() == 5; }},
        {"review size", [](auto &m) { m.setReviewSize(20); }, "local_param", "max_nb_cards_to_review_per_session", "20",
         [](const auto &m) { return m.reviewSizes().at(m.reviewSizeIndex()).toInt() == 20; }},
        {"game service", [](auto &m) { m.setGameCenter(true); }, "variable", "isGameServicesEnabled", "true",
         [](const auto &m) { return m.gameCenterOn(); }},
    };
    for (const Case &c : cases) {
        c.change(*model);
        settle();
        // Exactly one row per key is expected, so a write that adds a row instead of replacing it
        // fails here.
        const auto rows = world.course.select(QStringLiteral("SELECT value FROM ") + QString::fromLatin1(c.table) + QStringLiteral(" WHERE name = ?"),
                                              {QString::fromLatin1(c.key)});
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows.front().optText(QStringLiteral("value")), QString::fromLatin1(c.stored)) << c.name;
        EXPECT_TRUE(processUntil([&] { return c.shown(*model); })) << c.name << ": the screen shows the stored value";
    }
    // After reverse is turned off, the level is also stored as -1.
    EXPECT_EQ(world.variable(QStringLiteral("reverseLearningEnabled")), QStringLiteral("false"));
    EXPECT_EQ(world.variable(QStringLiteral("changeDirectionFromLevel")), QStringLiteral("-1"));
    EXPECT_EQ(gameService->signIns, 1) << "turning the game service on signs in";

    // Index 2 is the 1.3 step. The keychain write is asynchronous, so the test waits for the key
    // to appear.
    model->commitTextScale(2);
    processUntil([&] { return world.keychainItem(QStringLiteral("text_scale")).has_value(); });
    EXPECT_EQ(world.keychainItem(QStringLiteral("text_scale")), QStringLiteral("1.3"));
    EXPECT_TRUE(processUntil([&] { return model->textScaleIndex() == 2; }));
    // The percent text is the step times 100 followed by " %", so index 1 gives 115.
    EXPECT_EQ(model->textScalePercent(1), QStringLiteral("115 %"));
}

// The advertising switches show where the consent screen shows them: where tracking is allowed,
// or while one of them is on, so that it can be turned off. Elsewhere "Accept all" accepted
// what the settings then show.
TEST(SettingsPrivacy, TheAdvertisingSwitchesShowOnlyWhereTheyCanBeOn)
{
    struct Case {
        const char *name;
        TrackingStatus tracking;
        PrivacyChoice choice;
        bool shown;
    };
    // A fixed choice time, shared by every case.
    const QDateTime at(QDate(2026, 5, 12), QTime(10, 0));
    const Case cases[] = {
        {"everything accepted, tracking refused (a desktop)", TrackingStatus::denied, {true, false, false, at}, false},
        {"tracking allowed", TrackingStatus::authorized, {true, false, false, at}, true},
        {"an advertising purpose stored on", TrackingStatus::denied, {true, true, false, at}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppLifecycle lifecycle;
        const TrackingStatus tracking = k.tracking;
        // Each case gets its own world, whose authorizer always reports the case's tracking
        // status.
        ScreenModelWorld world{{trackingLifecycleProvider.overrideWithValue(&lifecycle),
                             trackingAuthorizerProvider.overrideWithValue(
                                 TrackingAuthorizer([tracking]() -> QCoro::Task<TrackingStatus> { co_return tracking; }))}};
        // The stored choice is set before the model is created, so the model reads it when it
        // starts.
        world.container->readNotifier(privacyProvider).set(k.choice);
        SettingsScreenModel model(nullptr, world.container.get());
        processEvents();
        // The first purpose is on in every case, so the statistics switch always shows on.
        EXPECT_TRUE(model.privacyStatistics());
        EXPECT_EQ(model.showAdConsent(), k.shown);
    }
}

// Reminders turned on where the reminder agent is missing show only while the application runs:
// the switch says so, and the log tells why.
TEST(SettingsReminders, TurningThemOnWithoutTheAgentSaysSo)
{
    struct Case {
        const char *name;
        bool agent;
        bool on;
        bool said;
    };
    const Case cases[] = {
        {"on, agent there", true, true, false},
        {"on, no agent", false, true, true},
        {"off, no agent", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The entry file and the consent file live in a temporary directory. An empty agent path
        // means no reminder agent is present.
        const ReminderAutostart autostart{dir.filePath(QStringLiteral("autostart/quendrel-reminders.desktop")),
                                          c.agent ? QStringLiteral("/opt/quendrel/bin/quendrel-reminders") : QString(),
                                          dir.filePath(QStringLiteral("reminders_consent"))};
        auto notifier = std::make_shared<RecordingNotifier>();
        ScreenModelWorld world{{reminderAutostartProvider.overrideWithValue(autostart),
                             notificationSinkProvider.overrideWith([notifier](Ref &) -> LocalNotifierPtr { return notifier; })}};
        SettingsScreenModel model(nullptr, world.container.get());
        QSignalSpy snacks(&model, &SettingsScreenModel::snackRequested);
        LogCapture logs;
        model.setReminders(c.on);
        await(model.running().wait());
        processEvents();
        // The account's switch is stored whether or not the agent exists.
        EXPECT_EQ(world.variable(QStringLiteral("isLocalNotificationsActivated")), c.on ? "true" : "false");
        // Exactly one snack appears, and only when reminders are turned on without the agent.
        ASSERT_EQ(snacks.count(), c.said ? 1 : 0);
        // The warning is tagged "notif" and names the agent, so the log tells why reminders will
        // not run outside the application.
        const bool logged = std::any_of(logs.records().begin(), logs.records().end(), [](const LogRecord &r) {
            return r.tag == QLatin1String("notif") && r.level == LogLevel::Warning && r.message.contains(QStringLiteral("quendrel-reminders"));
        });
        EXPECT_EQ(logged, c.said);
        // The autostart entry is written only when the agent exists and reminders are on.
        EXPECT_EQ(QFile::exists(autostart.entryFile), c.agent && c.on);
        if (!c.said)
            continue;
        // The snack is the localised agent-missing message, and it too names the agent.
        EXPECT_EQ(snacks.at(0).at(0).toString(), world.container->read(appLocalizationsProvider)->message(QStringLiteral("remindersAgentMissing")));
        EXPECT_TRUE(snacks.at(0).at(0).toString().contains(QStringLiteral("quendrel-reminders")));
    }
}

// The switch shows this device's answer, whatever the account's switch that synchronisation
// brings from another device says.
TEST(SettingsReminders, TheSwitchShowsThisDevicesAnswer)
{
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "yes here" : "no here");
        QTemporaryDir dir;
        const ReminderAutostart autostart{dir.filePath(QStringLiteral("autostart/quendrel-reminders.desktop")),
                                          QStringLiteral("/opt/quendrel/bin/quendrel-reminders"), dir.filePath(QStringLiteral("reminders_consent"))};
        auto notifier = std::make_shared<RecordingNotifier>();
        ScreenModelWorld world{{reminderAutostartProvider.overrideWithValue(autostart),
                             notificationSinkProvider.overrideWith([notifier](Ref &) -> LocalNotifierPtr { return notifier; })}};
        SettingsScreenModel model(nullptr, world.container.get());
        model.setReminders(here);
        await(model.running().wait());
        ASSERT_TRUE(processUntil([&] { return model.localNotifications() == here; }));
        // Writes the opposite value, as a synchronisation would bring it from another device, and
        // makes settingsProvider read it again.
        world.setVariable(QStringLiteral("isLocalNotificationsActivated"), here ? QStringLiteral("false") : QStringLiteral("true"));
        world.container->invalidate(settingsProvider);
        EXPECT_EQ(await(world.container->readFuture(settingsProvider)).localNotifications, !here) << "the account's switch";
        processEvents();
        // settingsProvider reports the account's value, but the switch keeps this device's answer.
        EXPECT_EQ(model.localNotifications(), here);
    }
}

TEST_F(SettingsScreenTest, StoredReverseLevelsShowClampedOrOff)
{
    world.setVariable(QStringLiteral("reverseLearningEnabled"), QStringLiteral("true"));
    // 25 lies above the highest level, and the screen shows 20.
    world.setVariable(QStringLiteral("changeDirectionFromLevel"), QStringLiteral("25"));
    world.container->invalidate(reverseLearningProvider);
    ASSERT_TRUE(processUntil([&] { return model->reverseOn(); }));
    EXPECT_EQ(model->reverseLevel(), 20);
    // A level of -1 shows reverse off, even though reverseLearningEnabled is still true.
    world.setVariable(QStringLiteral("changeDirectionFromLevel"), QStringLiteral("-1"));
    world.container->invalidate(reverseLearningProvider);
    EXPECT_TRUE(processUntil([&] { return !model->reverseOn(); }));
}

// A label and its value take the separator of the interface language: none before the colon
// in English, a narrow no-break space in French.
TEST_F(SettingsScreenTest, LastSynchronisationAndReverseLevelUseTheLanguagesSeparator)
{
    const QDateTime synced(QDate(2025, 3, 7), QTime(9, 5));
    // last_sync is stored as epoch milliseconds. Invalidating accountStateProvider makes the
    // screen read it.
    world.course.exec(QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (?)"), {QString::number(synced.toMSecsSinceEpoch())});
    world.container->invalidate(accountStateProvider);
    ASSERT_TRUE(processUntil([&] { return !model->lastSyncText().isEmpty(); }));
    world.setVariable(QStringLiteral("reverseLearningEnabled"), QStringLiteral("true"));
    world.setVariable(QStringLiteral("changeDirectionFromLevel"), QStringLiteral("5"));
    world.container->invalidate(reverseLearningProvider);
    ASSERT_TRUE(processUntil([&] { return model->reverseOn(); }));

    const struct {
        const char *locale;
        QString lastSync;
        QString levelPart;
    } cases[] = {
        {"en", QStringLiteral("Last synchronization: 07/03/2025 09:05"), QStringLiteral("(from level: 5)")},
        {"fr", QStringLiteral("Dernière synchronisation\u202F: 07/03/2025 09:05"), QStringLiteral("(à partir du niveau\u202F: 5)")},
        {"de", QStringLiteral("Letzte Synchronisierung: 07/03/2025 09:05"), QStringLiteral("(ab Niveau: 5)")},
    };
    for (const auto &c : cases) {
        // Changing the locale on the same model must rebuild both texts after the events are
        // pumped.
        world.container->readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(c.locale)));
        processEvents();
        EXPECT_EQ(model->lastSyncText(), c.lastSync) << c.locale;
        EXPECT_TRUE(model->reverseSubtitle().endsWith(c.levelPart)) << c.locale << ": " << model->reverseSubtitle().toStdString();
    }
}

class SignOutTest : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        // The password sits in both the keychain and local_param, and the email in both the store
        // and the variable table, so each test can check that a sign-out removes every copy.
        SettingsScreenTest::SetUp();
        world.keychain->items[QStringLiteral("userPassword")] = QStringLiteral("s3cret");
        world.keychain->items[QStringLiteral("authMethod")] = QStringLiteral("apple");
        await(world.store->setAccountEmail(QStringLiteral("lea@example.org")));
        world.setVariable(QStringLiteral("userEmail"), QStringLiteral("lea@example.org"));
        world.setVariable(QStringLiteral("uid"), QStringLiteral("u-77"));
        world.course.exec(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES ('userPassword', 's3cret')"));
        world.container->invalidate(accountStateProvider);
        // Every sign-out test starts with the screen showing an account.
        ASSERT_TRUE(processUntil([&] { return model->hasAccount(); }));
    }
};

TEST_F(SignOutTest, ConfirmedSignOutLeavesNoPasswordEmailOrIdentityAndKeepsProgress)
{
    // A usage counter stands for learning progress, which must survive the sign-out.
    world.setVariable(QStringLiteral("TotalAppUsages"), QStringLiteral("12"));
    const auto credentials = world.container->read(credentialStoreProvider);
    // A web sign-on token and the web profile name, recorded so the test can check that both go.
    await(credentials->saveWebSignOnToken(QStringLiteral("web-token"), QStringLiteral("2099-01-01T00:00:00Z")));
    const QString webProfileBefore = WebViewStorage::application().profileName();
    QSignalSpy asked(model.get(), &SettingsScreenModel::confirmRequested);
    QSignalSpy snacks(model.get(), &SettingsScreenModel::snackRequested);
    // signOut only asks the question. Nothing is removed until answerConfirm(true).
    model->signOut();
    ASSERT_TRUE(processUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("Sign out?"));
    model->answerConfirm(true);
    settle();

    EXPECT_FALSE(world.keychainItem(QStringLiteral("userPassword")));
    EXPECT_FALSE(world.keychainItem(QStringLiteral("authMethod")));
    // The account email entry is left as an empty string, not removed.
    EXPECT_EQ(await(world.store->accountEmailEntry()), QString()) << "an explicit sign-out leaves the empty entry";
    EXPECT_FALSE(world.variable(QStringLiteral("userEmail")));
    EXPECT_FALSE(world.variable(QStringLiteral("uid")));
    EXPECT_FALSE(localParam(QStringLiteral("userPassword")));
    EXPECT_EQ(world.variable(QStringLiteral("TotalAppUsages")), QStringLiteral("12")) << "progress is kept";
    EXPECT_FALSE(await(credentials->webSignOnToken())) << "the web session does not survive a sign-out";
    EXPECT_NE(WebViewStorage::application().profileName(), webProfileBefore) << "the web views start with no cookies";
    EXPECT_EQ(analytics->resets, 1);
    // Sign-out runs under the sync controller's exclusive hold and must release it when done.
    EXPECT_FALSE(world.container->read(syncControllerProvider).isLoading()) << "the exclusive hold is released";
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks.at(0).at(0).toString(), QStringLiteral("You are signed out.")) << "a notice, not the button's label";
    EXPECT_TRUE(processUntil([&] { return !model->hasAccount(); }));
}

TEST_F(SignOutTest, TheQuestionSaysWhetherChangesAreNotInTheAccountYet)
{
    struct Case {
        const char *name;
        bool changesWait;
        const char *body;
    };
    const Case cases[] = {
        {"everything synchronised", false, "Your progress stays saved in your account."},
        {"changes waiting", true, "Some of your progress on this device is not in your account yet."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // With new_elem emptied, the account is up to date. The waiting case then writes a
        // variable, which the expected text treats as a change not yet in the account.
        world.course.exec(QStringLiteral("DELETE FROM new_elem"));
        if (k.changesWait)
            world.setVariable(QStringLiteral("TotalAppUsages"), QStringLiteral("13"));
        QSignalSpy asked(model.get(), &SettingsScreenModel::confirmRequested);
        model->signOut();
        ASSERT_TRUE(processUntil([&] { return asked.count() == 1; }));
        // The second argument of confirmRequested is the question's body.
        EXPECT_TRUE(asked.at(0).at(1).toString().startsWith(QLatin1String(k.body))) << asked.at(0).at(1).toString().toStdString();
        // Each case declines, so the account is still there for the next case.
        model->answerConfirm(false);
        settle();
    }
}

TEST_F(SignOutTest, TheAdministrationForgetsTheAccountOnlyOnceNoSynchronisationRuns)
{
    // An exclusive hold stands for the synchronisation that runs when the button is pressed.
    OneShot<> running;
    auto &sync = world.container->readNotifier(syncControllerProvider);
    // startDetached runs the hold without awaiting it. The hold ends only when running is set.
    startDetached(sync.runExclusive([running]() -> QCoro::Task<void> { co_await running.ready(); }));
    processEvents();
    AdminSettingsModel admin(nullptr, world.container.get());
    QSignalSpy notices(&admin, &AdminSettingsModel::notice);
    // forgetAccount queues behind the hold, so nothing is removed while it lasts.
    admin.forgetAccount();
    processEvents();
    EXPECT_EQ(world.variable(QStringLiteral("userEmail")), QStringLiteral("lea@example.org")) << "it waits for the synchronisation";
    EXPECT_EQ(world.keychainItem(QStringLiteral("userPassword")), QStringLiteral("s3cret"));

    // Releasing the hold lets the forget run. It then removes the email and password and posts one
    // notice.
    running.set();
    ASSERT_TRUE(processUntil([&] { return notices.count() == 1; }));
    EXPECT_FALSE(world.variable(QStringLiteral("userEmail")));
    EXPECT_FALSE(world.keychainItem(QStringLiteral("userPassword")));
    EXPECT_EQ(await(world.store->accountEmailEntry()), QString());
    EXPECT_FALSE(world.container->read(syncControllerProvider).isLoading()) << "the exclusive hold is released";
}

TEST_F(SignOutTest, CancelledSignOutKeepsTheAccount)
{
    // Declining removes nothing and resets no analytics user.
    model->signOut();
    model->answerConfirm(false);
    settle();
    EXPECT_EQ(world.keychainItem(QStringLiteral("userPassword")), QStringLiteral("s3cret"));
    EXPECT_EQ(world.variable(QStringLiteral("userEmail")), QStringLiteral("lea@example.org"));
    EXPECT_EQ(analytics->resets, 0);
    EXPECT_TRUE(model->hasAccount());
}

// A question that no view answers is declined: the sign-out neither runs later nor waits for
// ever holding the course database.
TEST_F(SignOutTest, AQuestionWithoutAViewIsDeclined)
{
    // The course database's holder count before any sign-out, compared after each case.
    const long holders = world.course.db.use_count();
    struct Case {
        const char *name;
        bool viewed; // a view listens, then goes away with the question pending
    };
    // With no listener, or with the listener gone, the pending question must be declined instead
    // of left open.
    for (const Case k : {Case{"no view", false}, Case{"view gone", true}}) {
        SCOPED_TRACE(k.name);
        std::optional<QSignalSpy> asked;
        if (k.viewed)
            asked.emplace(model.get(), &SettingsScreenModel::confirmRequested);
        model->signOut();
        if (k.viewed) {
            ASSERT_TRUE(processUntil([&] { return asked->count() == 1; }));
            asked.reset();
            // Replacing the model destroys the one whose question is still pending.
            model = std::make_unique<SettingsScreenModel>(nullptr, world.container.get());
        }
        settle();
        // The count returns to its start, so no declined sign-out still holds the database.
        EXPECT_EQ(world.course.db.use_count(), holders) << "nothing waits holding the database";
        // The new model has no pending question, so this answer removes nothing.
        model->answerConfirm(true); // too late: no question is pending
        settle();
        EXPECT_EQ(world.keychainItem(QStringLiteral("userPassword")), QStringLiteral("s3cret"));
        EXPECT_TRUE(processUntil([&] { return model->hasAccount(); }));
    }
}

TEST_F(SignOutTest, AKeychainFailureStillForgetsTheDatabasesAccount)
{
    world.keychain->failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("locked"));
    LogCapture logs;
    // Calls forgetAccount directly on the credential store and the course database, with the
    // keychain refusing.
    await(forgetAccount(world.container->read(credentialStoreProvider), world.course.db));
    // The keychain failure is logged under "account", but the database's email and stored password
    // are removed anyway.
    EXPECT_TRUE(logs.contains(QStringLiteral("account"), QStringLiteral("Account not forgotten in the open database")));
    EXPECT_FALSE(world.variable(QStringLiteral("userEmail"))) << "the database's identity goes even when the keychain refuses";
    EXPECT_FALSE(localParam(QStringLiteral("userPassword")));
}

} // namespace
