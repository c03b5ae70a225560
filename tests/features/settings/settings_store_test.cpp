/*
 * Tests settings storage: snapping and combining text-size factors, turning stored audio rates
 * into slider steps, the settings provider's defaults and switch writes, settings that arrive
 * through a synchronisation with a local server, and the keychain keys for the text size.
 * ScreenModelWorld supplies a container over a course database and a keychain. Results are read
 * with readFuture or read, and asynchronous notices are driven by await and processUntil.
 */
#include "features/learning/learning_counters.h"
#include "features/settings/settings_provider.h"
#include "features/settings/text_scale.h"
#include "support/screen_model_world.h"
#include "features/sync/sync_engine.h"
#include "support/moving_account.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolva;
using namespace tolva::test;

namespace {

TEST(TextScaleSteps, SnapsToTheNearestStepAndTiesGoToTheSmaller)
{
    // The cases imply the steps 1.0, 1.15, 1.3, 1.5, 1.75 and 2.0. 1.075, 1.625 and 1.875 sit
    // halfway and take the smaller step. Values outside the range clamp to 1.0 or 2.0, and a
    // missing value or NaN gives 1.0.
    const std::pair<std::optional<double>, double> cases[] = {
        {1.0, 1.0},  {1.15, 1.15}, {1.075, 1.0}, {1.625, 1.5},           {1.875, 1.75}, {1.4, 1.3},
        {5.0, 2.0},  {0.5, 1.0},   {std::nullopt, 1.0}, {std::nan(""), 1.0}, {1.2, 1.15},  {1.76, 1.75},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(snapTextScale(value), expected) << (value ? *value : -1);
}

TEST(TextScaleSteps, TheUserSizeOverThePlatformsNeverPassesThreeTimesTheFont)
{
    struct Case {
        double base, factor, font, expected;
    };
    // The scaled size is font × base × factor, with the product capped at 3. For example 2 × 2 = 4
    // is capped, giving 20 × 3 = 60, while 1.5 × 1.75 × 16 = 42.
    const Case cases[] = {{2.0, 2.0, 20, 60}, {1.0, 2.0, 20, 40}, {1.5, 1.75, 16, 42}, {1.0, 1.0, 14, 14}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ((UserTextScaler{c.base, c.factor}.scale(c.font)), c.expected) << c.base << " x " << c.factor;
    // The second argument is the user's factor. It multiplies the platform's factor, and the
    // result is capped at 3.
    EXPECT_DOUBLE_EQ(appliedTextScale(1.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(appliedTextScale(2.0, 1.0), 2.0) << "the user's 1.0 leaves the platform's text alone";
    EXPECT_DOUBLE_EQ(appliedTextScale(2.0, 2.0), 3.0);
    EXPECT_DOUBLE_EQ(appliedTextScale(1.0, 1.3), 1.3);
}

TEST(TextScaleSteps, SettingPublishesAtOnceAndKeepsTheSizeWhenTheKeychainFails)
{
    ScreenModelWorld world;
    auto &scale = world.container->readNotifier(textScaleProvider);
    // 1.6 snaps to 1.5 before it is published and stored.
    await(scale.set(1.6));
    EXPECT_EQ(world.container->read(textScaleProvider), 1.5);
    EXPECT_EQ(world.keychainItem(QStringLiteral("text_scale")), QStringLiteral("1.5"));

    // With the keychain failing, set still publishes the snapped 2.0 and logs a single "settings"
    // warning instead of throwing.
    world.keychain->failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("locked"));
    LogCapture logs;
    await(scale.set(2.4));
    EXPECT_EQ(world.container->read(textScaleProvider), 2.0) << "the new size stays in effect for this run";
    EXPECT_EQ(logs.withTag(QStringLiteral("settings")).size(), 1u);
    EXPECT_TRUE(logs.withTag(QStringLiteral("settings")).front().message.startsWith(QStringLiteral("text size not saved: ")));
}

TEST(AudioSpeedSteps, StoredRatesBecomeClampedSliderSteps)
{
    struct Case {
        std::optional<QString> speech, playback;
        AudioSpeedSteps expected;
    };
    // Steps are tenths, rounded and clamped: speech to 1 through 10 and playback to 3 through 10.
    // For example 0.25 gives 3, 0.04 gives 1 and 0.1 of playback gives 3. A missing, empty or
    // unreadable rate gives 10.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {10, 10}},
        {QStringLiteral("0.25"), QStringLiteral("0.1"), {3, 3}},
        {QStringLiteral("2"), QStringLiteral("1.5"), {10, 10}},
        {QStringLiteral("0.7"), QStringLiteral("0.5"), {7, 5}},
        {QStringLiteral("fast"), QStringLiteral(""), {10, 10}},
        {QStringLiteral("0.04"), QStringLiteral("0.34"), {1, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(audioSpeedSteps(c.speech, c.playback), c.expected) << c.speech.value_or("-").toStdString();
    // Step text always has one decimal, so 10 is "1.0".
    EXPECT_EQ(audioSpeedText(7), QStringLiteral("0.7"));
    EXPECT_EQ(audioSpeedText(10), QStringLiteral("1.0"));
}

TEST(SettingsStore, ReadsDefaultsThenEachSwitchWritesItsKeyBeforeTheStateRebuilds)
{
    ScreenModelWorld world;
    // The first read gives AppSettings defaults, and writes the missing sound-effects default back
    // as a variable.
    const AppSettings defaults = await(world.container->readFuture(settingsProvider));
    EXPECT_EQ(defaults, AppSettings{});
    EXPECT_EQ(world.variable(QStringLiteral("soundEffectsEnabled")), QStringLiteral("true")) << "the reader stores the missing default";
    ASSERT_TRUE(await(world.container->readFuture(transcriptionEnabledProvider)));

    struct Case {
        SettingSwitch which;
        const char *key;
        // A member pointer lets each case check the one AppSettings field its switch controls.
        bool AppSettings::*field;
        bool value;
    };
    const Case cases[] = {
        {SettingSwitch::soundEffects, "soundEffectsEnabled", &AppSettings::soundEffects, false},
        {SettingSwitch::images, "isImagesEnabled", &AppSettings::images, false},
        {SettingSwitch::darkMode, "isDarkModeEnabled", &AppSettings::darkMode, true},
        {SettingSwitch::exampleOnFront, "isExampleOnFrontEnabled", &AppSettings::exampleOnFront, false},
        {SettingSwitch::transcription, "transcriptionEnabled", &AppSettings::transcription, false},
    };
    for (const Case &c : cases) {
        // After the await the variable is stored and settingsProvider already holds a value, so
        // the synchronous read below sees the new state.
        await(setSettingSwitch(world.container.get(), c.which, c.value));
        EXPECT_EQ(world.variable(QString::fromLatin1(c.key)), c.value ? QStringLiteral("true") : QStringLiteral("false")) << c.key;
        const AsyncValue<AppSettings> &now = world.container->read(settingsProvider);
        ASSERT_TRUE(now.hasValue()) << c.key;
        EXPECT_EQ(now.value().*c.field, c.value) << c.key;
    }
    // transcriptionEnabledProvider reads the same variable, so it turns false after the last case.
    EXPECT_FALSE(await(world.container->readFuture(transcriptionEnabledProvider))) << "the transcription reader follows the switch";
}

} // namespace

namespace {

// Settings that another device changed arrive with an exchange: the screens show them without a
// restart (the settings read again on the exchange's table notices).
TEST(SettingsStore, SettingsAnExchangeBringsShowAtOnce)
{
    ScreenModelWorld world;
    LocalSyncServer server;
    ASSERT_TRUE(server.listen());
    const QString email = QStringLiteral("ana@example.com");
    server.addAccount(email, QStringLiteral("pw"), QStringLiteral("u-1"));
    ASSERT_FALSE(await(world.container->readFuture(settingsProvider)).darkMode);
    ASSERT_TRUE(await(world.container->readFuture(transcriptionEnabledProvider)));
    // Turned on and off on the learner's other device.
    server.putRow(email, QStringLiteral("variable"), {{"name", "isDarkModeEnabled"}, {"value", "true"}});
    server.putRow(email, QStringLiteral("variable"), {{"name", "transcriptionEnabled"}, {"value", "false"}});

    // The exchange runs on the course database's own connection, so its writes land in the tables
    // the providers read.
    auto handle = std::make_shared<SqlDatabase>(world.course.db->connection());
    ASSERT_TRUE(await(runSync(handle, std::nullopt, email, QStringLiteral("pw"), 30000, server.url(), false, syncTestInfo(email), {})).ok);

    // processUntil pumps events until the condition holds. Nothing here invalidates the providers,
    // so only the exchange's notices can refresh them.
    EXPECT_TRUE(processUntil([&] {
        const AsyncValue<AppSettings> &now = world.container->read(settingsProvider);
        return now.hasValue() && now.value().darkMode;
    })) << "dark mode shows only after a restart";
    EXPECT_TRUE(processUntil([&] {
        const AsyncValue<bool> &now = world.container->read(transcriptionEnabledProvider);
        return now.hasValue() && !now.value();
    }));
}

} // namespace

TEST(TextScaleKeys, TheSizeIsKeptAsItsDecimalTextAndAnUnreadableOneIsNone)
{
    const auto kc = std::make_shared<MemoryKeychain>();
    // A store over its own in-memory keychain, with no world, so the test reads the raw stored
    // text.
    const TextScaleKeys keys{GlobalParamStore(kc)};
    await(keys.setTextScale(1.0));
    // The stored text keeps ".0" for 1.0, and a value that is not a number reads back as no size.
    EXPECT_EQ(kc->items[QStringLiteral("text_scale")], QStringLiteral("1.0"));
    await(keys.setTextScale(1.15));
    EXPECT_EQ(kc->items[QStringLiteral("text_scale")], QStringLiteral("1.15"));
    EXPECT_EQ(await(keys.textScale()), 1.15);
    kc->items[QStringLiteral("text_scale")] = QStringLiteral("big");
    EXPECT_EQ(await(keys.textScale()), std::nullopt);
}
