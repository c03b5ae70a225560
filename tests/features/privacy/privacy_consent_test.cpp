/*
 * Tests the privacy consent flow: a saved choice is cut down by the tracking authorization answer,
 * stored in the keychain-backed parameter store, handed to the measurement-consent hook and used
 * to start or stop attribution. The fixture builds one provider container whose store, lifecycle,
 * tracking authorizer, consent hook and attribution switch are recording fakes, so each test can
 * read back prompts, applied choices and start/stop effects. A fake clock is installed before the
 * container is built and removed only after the container is destroyed. Further tests cover the
 * privacy screen model, the production consent hook on the event recorder and the stored record
 * format.
 */
#include "features/telemetry/event_recorder.h"
#include "features/privacy/privacy_choice_keys.h"
#include "core/clock.h"
#include "features/telemetry/firebase_bootstrap.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/privacy/privacy_provider.h"
#include "features/privacy/privacy_screen_model.h"
#include "support/picky_keychain.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

class PrivacyConsentTest : public ::testing::Test {
protected:
    // Every override must be in the list before the container is constructed, because the
    // container takes them only at construction.
    void SetUp() override
    {
        Clock::setInstance(clock);
        std::vector<Override> overrides;
        overrides.push_back(globalParamStoreProvider.overrideWithValue(store));
        overrides.push_back(trackingLifecycleProvider.overrideWithValue(&lifecycle));
        // Counts each prompt and answers with whatever `tracking` holds when it is called, so a
        // test sets the answer just before saving.
        overrides.push_back(trackingAuthorizerProvider.overrideWithValue(TrackingAuthorizer([this]() -> QCoro::Task<TrackingStatus> {
            ++prompts;
            co_return tracking;
        })));
        overrides.push_back(applyMeasurementConsentProvider.overrideWithValue(
            ApplyMeasurementConsent([this](std::optional<PrivacyChoice> choice) -> QCoro::Task<void> {
                // Records every choice the provider applies, in order, so a test can check it was
                // applied exactly once and with the reduced flags.
                applied.push_back(choice);
                co_return;
            })));
        AttributionSwitch attribution;
        // Start and stop both append to `effects`, so a test sees which branch the saved choice
        // took.
        attribution.start = [this]() -> QCoro::Task<void> {
            effects << "start";
            co_return;
        };
        attribution.stop = [this] { effects << "stop"; };
        overrides.push_back(attributionSwitchProvider.overrideWithValue(attribution));
        c = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    void TearDown() override
    {
        // The container goes first, so its providers are destroyed while the fake clock is still
        // installed.
        c.reset();
        Clock::setInstance(nullptr);
    }
    // Reads through a fresh key wrapper over the same store, bypassing the provider, so the check
    // covers what was actually persisted.
    std::optional<PrivacyChoice> stored() { return test::await(PrivacyChoiceKeys(*store).privacyChoice()); }
    std::optional<PrivacyChoice> current() { return c->read(privacyProvider); }
    // Blocks until the save has finished, including the tracking prompt, the store write and the
    // applied hook.
    void save(PrivacyChoice choice) { test::await(c->readNotifier(privacyProvider).save(std::move(choice))); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1704456000000);
    // This keychain can be set to refuse writes, which the unstored-choice test uses.
    std::shared_ptr<test::PickyKeychain> keychain = std::make_shared<test::PickyKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    AppLifecycle lifecycle;
    // Denied by default, so a test that never sets it gets ad flags dropped.
    TrackingStatus tracking = TrackingStatus::denied;
    int prompts = 0;
    std::vector<std::optional<PrivacyChoice>> applied;
    QStringList effects;
    std::unique_ptr<ProviderContainer> c;
};

} // namespace

// The table shows the rule: the authorizer is asked only when measurement or personalization is
// requested, both ad flags survive only when the answer is authorized, and statistics is kept as
// given. For example "custom measurement, tracking refused" asks once, gets restricted, stores all
// three flags false and stops attribution.
TEST_F(PrivacyConsentTest, SavingAsksForTrackingOnlyForAdvertisingAndReducesARefusal)
{
    struct Case {
        const char *name;
        bool statistics, measurement, personalization;
        TrackingStatus tracking;
        bool storedMeasurement, storedPersonalization;
        int prompts;
        const char *attribution;
    };
    const Case cases[] = {
        {"accept all, tracking refused", true, true, true, TrackingStatus::denied, false, false, 1, "stop"},
        {"accept all, tracking allowed", true, true, true, TrackingStatus::authorized, true, true, 1, "start"},
        {"custom measurement, tracking refused", false, true, false, TrackingStatus::restricted, false, false, 1, "stop"},
        {"decline all", false, false, false, TrackingStatus::authorized, false, false, 0, "stop"},
        {"statistics only", true, false, false, TrackingStatus::authorized, false, false, 0, "stop"},
    };
    // The fixture state is shared by every case, so counters and recordings are reset at the start
    // of each one.
    for (const Case &k : cases) {
        tracking = k.tracking;
        prompts = 0;
        applied.clear();
        effects.clear();
        // Drops the cached tracking answer, so this case's save prompts again instead of reusing
        // the previous case's result.
        c->invalidate(trackingAllowedProvider);
        // A fresh timestamp for each case keeps a choice left over from the previous case from
        // equalling this one.
        clock->advance(1000);
        save(PrivacyChoice{k.statistics, k.measurement, k.personalization, clock->now()});
        const PrivacyChoice expected{k.statistics, k.storedMeasurement, k.storedPersonalization, clock->now()};
        EXPECT_EQ(current(), expected) << k.name;
        EXPECT_EQ(stored(), expected) << k.name;
        EXPECT_EQ(applied, std::vector<std::optional<PrivacyChoice>>{expected}) << k.name;
        EXPECT_EQ(prompts, k.prompts) << k.name;
        EXPECT_EQ(effects, QStringList{k.attribution}) << k.name;
    }
}

TEST_F(PrivacyConsentTest, TheTrackingPromptWaitsUntilTheApplicationIsActive)
{
    // Inactive before the provider is first read, so the prompt has to wait.
    lifecycle.report(AppLifecycleState::inactive);
    tracking = TrackingStatus::authorized;
    // The listener keeps the tracking provider alive and running while the lifecycle changes.
    auto sub = c->listen(trackingAllowedProvider, [](const AsyncValue<bool> &) {}, true);
    test::processEvents();
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(c->read(trackingAllowedProvider).isLoading());
    lifecycle.report(AppLifecycleState::resumed);
    test::processEvents();
    EXPECT_EQ(prompts, 1);
    // Asserted first because the next line dereferences the value.
    ASSERT_TRUE(c->read(trackingAllowedProvider).valueOrNull());
    EXPECT_TRUE(*c->read(trackingAllowedProvider).valueOrNull());
}

TEST_F(PrivacyConsentTest, AChoiceThatCannotBeStoredIsStillApplied)
{
    // With every keychain write refused, saving cannot persist the choice.
    keychain->refuseAll = true;
    LogCapture log;
    save(PrivacyChoice{true, false, false, clock->now()});
    // The provider still holds the choice even though the store write failed.
    EXPECT_TRUE(current()) << "the launch gate opens";
    EXPECT_EQ(applied.size(), 1u);
    ASSERT_EQ(log.withTag(QStringLiteral("privacy")).size(), 1u);
    // Exactly one privacy log line records the failed write.
    EXPECT_TRUE(log.withTag(QStringLiteral("privacy")).front().message.startsWith(QStringLiteral("choice not saved: ")));
}

TEST_F(PrivacyConsentTest, TheScreenSavesItsButtonsAndItsWorkingChoice)
{
    tracking = TrackingStatus::authorized;
    PrivacyScreenModel model(nullptr, c.get());
    test::processEvents();
    // The model reports ready only once the tracking answer has loaded through the event loop.
    ASSERT_TRUE(model.ready());
    EXPECT_TRUE(model.trackingAllowed());

    model.acceptAll();
    test::processEvents();
    EXPECT_EQ(current(), (PrivacyChoice{true, true, true, clock->now()}));

    model.customize();
    EXPECT_TRUE(model.customizing());
    // The working choice starts with every flag off even though the saved choice has all flags on.
    EXPECT_FALSE(model.statistics());
    model.setFlag(QStringLiteral("adPersonalization"), true);
    // An unrecognised flag name changes nothing: only personalization ends up on.
    model.setFlag(QStringLiteral("unknown"), true);
    clock->advance(5000);
    model.saveCustom();
    test::processEvents();
    // Personalization survives because tracking is authorized, and the timestamp is taken at save
    // time, 5000 ms after the previous save.
    EXPECT_EQ(current(), (PrivacyChoice{false, false, true, clock->now()})) << "stamped when saved";

    model.declineAll();
    test::processEvents();
    EXPECT_EQ(current(), (PrivacyChoice{false, false, false, clock->now()}));
}

TEST(PrivacyConsentApplication, StatisticsSwitchTheEventServiceOnAndOff)
{
    // Resets the global service state so this test starts from a known point and leaves none
    // behind.
    resetFirebaseForTests();
    test::await(initFirebase(std::nullopt));
    // A container with no overrides gives the production consent hook.
    const ApplyMeasurementConsent apply = ProviderContainer().read(applyMeasurementConsentProvider);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1704456000000);
    test::await(apply(PrivacyChoice{true, true, false, at}));
    EXPECT_TRUE(EventRecorder::instance().collectionEnabled());
    // Statistics and measurement both on, with personalization off, give this four-field consent
    // on the recorder.
    EXPECT_EQ(EventRecorder::instance().consent(), (AnalyticsConsent{true, true, true, false}));
    test::await(apply(PrivacyChoice{false, false, false, at}));
    EXPECT_FALSE(EventRecorder::instance().collectionEnabled());
    resetFirebaseForTests();
}

TEST(PrivacyChoiceKeys, TheChoiceIsAVersionedRecordAndAnUnreadableOneIsNone)
{
    const auto kc = std::make_shared<MemoryKeychain>();
    // An in-memory keychain lets the test read the raw stored text by its key.
    const PrivacyChoiceKeys keys{GlobalParamStore(kc)};
    const PrivacyChoice choice{true, false, true, QDateTime::fromString(QStringLiteral("2026-12-01T10:00:00.250"), Qt::ISODateWithMs)};
    test::await(keys.setPrivacyChoice(choice));
    EXPECT_EQ(kc->items[QStringLiteral("privacy_choice")],
              QStringLiteral(R"({"statistics":true,"adMeasurement":false,"adPersonalization":true,"at":"2026-12-01T10:00:00.250","version":1})"));
    EXPECT_EQ(test::await(keys.privacyChoice()), choice);
    // Text that cannot be read as a record, whether malformed or empty, reads back as no choice
    // rather than an error.
    for (const char *raw : {"{oops", ""}) {
        kc->items[QStringLiteral("privacy_choice")] = QString::fromLatin1(raw);
        EXPECT_EQ(test::await(keys.privacyChoice()), std::nullopt) << raw;
    }
}
