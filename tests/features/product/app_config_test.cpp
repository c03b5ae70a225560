/*
 * Tests product configuration and the values derived from it: the shipped content asset, sync
 * names and versions, the default course, the translation language rule, the home next-step
 * prototype flag and fake timers under a time limit. Most checks read providers from a fresh
 * container and compare them with fixed strings. The prototype and timer tests drive asynchronous
 * work through the event loop, with the timer test replacing the global timer instance and
 * resetting it at the end.
 */
#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/telemetry/prototype_flags.h"
#include "features/localization/app_locale.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

TEST(AppConfigRecord, DerivedValues)
{
    // A default-constructed config gives the shipped values checked here.
    const AppConfig config;
    const Course english(QStringLiteral("en"));
    EXPECT_EQ(config.shippedContentAsset(), QStringLiteral("assets/content/tolva_content_fr_en.json"));
    // The sync name joins a fixed prefix with the course code, so Chinese uses "cn" rather than
    // "zh".
    EXPECT_EQ(config.syncAppName(english), QStringLiteral("tolva_en"));
    // With the extra flag and a platform, the platform is placed between the prefix and the course
    // code.
    EXPECT_EQ(config.syncAppName(english, true, QStringLiteral("ios")), QStringLiteral("tolva_ios_en"));
    EXPECT_EQ(config.syncAppName(Course(QStringLiteral("zh"))), QStringLiteral("tolva_cn"));
    // The version string carries the specialised course code ("en-varco") with the platform and a
    // "lite" suffix.
    EXPECT_EQ(config.syncTolvaVersion(Course(QStringLiteral("en"), kBusinessSpecialization), QStringLiteral("ios")),
              QStringLiteral("11.17 (ios-en-varco-lite)"));
    EXPECT_EQ(config.appVersion(QStringLiteral("it")), QStringLiteral("it-lite"));
    EXPECT_EQ(config.appVersion(QStringLiteral("en")), QStringLiteral("en-lite"));
    EXPECT_EQ(config.importBuildTag(), QStringLiteral("12.1.1+36/r2"));
    // Only lengths are checked, so the key values never appear in the test.
    EXPECT_EQ(config.attributionDevKey.size(), 22);
    EXPECT_EQ(config.productAnalyticsKey.size(), 48);
    EXPECT_EQ(config.storeAppId.size(), 9);
    EXPECT_TRUE(config.gameCenterEnabled);
}

TEST(CurrentCourse, StartsAtLearningEnglishWithoutSpecialisation)
{
    ProviderContainer c;
    // The default course is English and has an empty specialisation.
    EXPECT_EQ(c.read(courseProvider), Course(QStringLiteral("en")));
    EXPECT_TRUE(c.read(courseProvider).specialization.isEmpty());
    EXPECT_EQ(c.read(targetLanguageProvider), QStringLiteral("en"));
}

TEST(TranslationLanguage, FollowsTheInterfaceUnlessItIsTheLearningLanguage)
{
    struct Case {
        const char *target;
        const char *ui;
        const char *expected;
    };
    // The cases show the rule: the interface language is used unless it matches the learning
    // language, in which case French is the fallback; Japanese maps to "jp" and a "jp" interface
    // counts as matching a Japanese course. For example target "en" with interface "en" gives
    // "fr", while target "de" with interface "en" gives "en".
    for (const auto &c : std::vector<Case>{
             {"en", "fr", "fr"}, {"en", "en", "fr"}, {"zh", "zh", "fr"}, {"en", "ja", "jp"}, {"de", "en", "en"},
             {"ja", "jp", "fr"}}) {
        SCOPED_TRACE(std::string(c.target) + "/" + c.ui);
        EXPECT_EQ(resolveTranslationLanguage(QString::fromLatin1(c.target), QString::fromLatin1(c.ui)),
                  QString::fromLatin1(c.expected));
    }

    ProviderContainer container;
    // The same rule through providers: French interface gives French.
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
    EXPECT_EQ(container.read(translationLanguageProvider), QStringLiteral("fr"));
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en")));
    // English interface while learning English falls back to French.
    EXPECT_EQ(container.read(translationLanguageProvider), QStringLiteral("fr"));
    container.readNotifier(courseProvider).set(Course(QStringLiteral("es")));
    // Once the course becomes Spanish, the English interface is used as it is.
    EXPECT_EQ(container.read(translationLanguageProvider), QStringLiteral("en"));
}

TEST(HomeNextStepPrototype, FollowsTheRemoteFlag)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<FeatureFlagValue>()> reader;
        bool expected;
    };
    // The prototype stays on for a missing flag, for true and for any other text; only an explicit
    // false or a failed read turns it off.
    const std::vector<Case> cases{
        {"unknown flag", []() -> QCoro::Task<FeatureFlagValue> { co_return std::nullopt; }, true},
        {"true", []() -> QCoro::Task<FeatureFlagValue> { co_return nlohmann::ordered_json(true); }, true},
        {"a variant text", []() -> QCoro::Task<FeatureFlagValue> { co_return nlohmann::ordered_json("test"); }, true},
        {"false", []() -> QCoro::Task<FeatureFlagValue> { co_return nlohmann::ordered_json(false); }, false},
        {"reader throws",
         []() -> QCoro::Task<FeatureFlagValue> {
             // Thrown before any value, so the read fails.
             throw std::runtime_error("offline");
             // Never reached, but the co_return is what makes this lambda a coroutine.
             co_return std::nullopt;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own container, so no cached flag value carries over.
        ProviderContainer container({homeNextStepFlagReaderProvider.overrideWithValue(c.reader)});
        // The first read starts the asynchronous flag load.
        container.read(homeNextStepPrototypeProvider);
        // Asserted so that value() is never called while the provider is still loading.
        ASSERT_TRUE(test::processUntil([&] { return !container.read(homeNextStepPrototypeProvider).isLoading(); }));
        EXPECT_EQ(container.read(homeNextStepPrototypeProvider).value(), c.expected);
    }
}

TEST(HomeNextStepPrototype, LocalFlagSourceAnswersNoneSoThePrototypeIsOn)
{
    // With the local source cleared, the flag reads as unknown, and unknown means on.
    FeatureFlagSource::instance().clear();
    ProviderContainer container;
    container.read(homeNextStepPrototypeProvider);
    ASSERT_TRUE(test::processUntil([&] { return !container.read(homeNextStepPrototypeProvider).isLoading(); }));
    EXPECT_TRUE(container.read(homeNextStepPrototypeProvider).value());
}

TEST(Timers, TimeLimitsWithoutSleeping)
{
    auto clock = std::make_shared<FakeClock>(1000);
    auto timers = std::make_shared<FakeTimers>(clock);
    // Installing fake timers makes delay and withTimeout advance only when the test calls advance.
    Timers::setInstance(timers);

    // A task that needs 20 s under a 15 s limit fails after 15 s; it goes on alone.
    bool finished = false;
    auto slow = [&]() -> QCoro::Task<int> {
        co_await delay(20000);
        finished = true;
        co_return 1;
    };
    std::optional<ErrorInfo> error;
    bool done = false;
    // Coroutine lambdas are kept in variables: their captures must outlive the coroutines.
    auto waitSlow = [&]() -> QCoro::Task<void> {
        try {
            co_await withTimeout(slow(), 15000);
        } catch (...) {
            error = describeError(std::current_exception());
        }
        done = true;
    };
    // Waiters resume from the event loop, after the timer that woke them.
    startDetached(waitSlow());
    // One millisecond short of the limit, nothing fires.
    timers->advance(14999);
    test::processEvents();
    EXPECT_FALSE(done);
    // This millisecond fires the limit timer, but the waiter resumes only on the next event-loop
    // pass.
    timers->advance(1);
    EXPECT_FALSE(done) << "not inside the timer's callback";
    test::processEvents();
    EXPECT_TRUE(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->typeName, QStringLiteral("TimeoutError"));
    // The clock started at 1000, so 1000 + 15000 = 16000 when the limit fires.
    EXPECT_EQ(clock->nowMs(), 16000);
    EXPECT_FALSE(finished);
    // Another 5000 ms brings the slow task to its 20000 ms, so it completes on its own.
    timers->advance(5000);
    test::processEvents();
    EXPECT_TRUE(finished) << "a time limit abandons the wait, not the work";

    // A task that finishes in time gives its value, and its timer is cancelled.
    std::optional<int> value;
    auto quick = []() -> QCoro::Task<int> {
        co_await delay(10);
        co_return 7;
    };
    auto waitQuick = [&]() -> QCoro::Task<void> { value = co_await withTimeout(quick(), 45000); };
    startDetached(waitQuick());
    timers->advance(10);
    test::processEvents();
    EXPECT_EQ(value, 7);
    // No timer is left pending once the quick task has finished.
    EXPECT_EQ(timers->pending(), 0u);

    // Clears the global instance so later tests get the default timers.
    Timers::setInstance(nullptr);
}
