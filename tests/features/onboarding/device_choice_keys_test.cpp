/*
 * Checks the device-level choices kept in a keychain-backed parameter store: the current course
 * and its specialisation, the interface language, per-target interface choices, and two onboarding
 * flags. Store builds both key wrappers over one in-memory keychain, so a test can plant raw
 * items, call a wrapper, and read back exactly what was written. Keychain failures are expected to
 * reach the caller as PlatformError.
 */
#include "core/errors.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/onboarding/onboarding_keys.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
// Both wrappers share the one keychain pointer, so the items written through one are visible
// through the other and through item().
struct Store {
    std::shared_ptr<MemoryKeychain> kc = std::make_shared<MemoryKeychain>();
    LanguageChoiceKeys languages{GlobalParamStore(kc)};
    OnboardingKeys onboarding{GlobalParamStore(kc)};
    std::optional<QString> item(const char *key) const
    {
        auto it = kc->items.find(QString::fromLatin1(key));
        return it == kc->items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};
} // namespace

TEST(LanguageChoiceKeys, CurrentCourseDropsSpecialisationsThatAreNotOffered)
{
    struct Case {
        const char *lang;
        const char *pair;
        Course expected;
    };
    // The second key holds "language:specialisation". The specialisation is kept only when that
    // language matches the current one and the course is offered, and the match is case-sensitive,
    // so "Varco" is dropped. A pair for another language, or an empty part after the colon, gives
    // the plain course.
    const std::vector<Case> cases{
        {"es", "en:varco", Course(QStringLiteral("es"))},
        {"de", "de:varco", Course(QStringLiteral("de"))},
        {"en", "en:varco", Course(QStringLiteral("en"), kBusinessSpecialization)},
        {"en", "en:Varco", Course(QStringLiteral("en"))},
        {"en", "en:", Course(QStringLiteral("en"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pair);
        Store s;
        s.kc->items = {{QStringLiteral("current_learning_lang"), QString::fromLatin1(c.lang)},
                       {QStringLiteral("current_course_specialization"), QString::fromLatin1(c.pair)}};
        EXPECT_EQ(await(s.languages.currentCourse()), c.expected);
    }
    Store none;
    // With no stored items there is no current course at all.
    EXPECT_EQ(await(none.languages.currentCourse()), std::nullopt);

    Store s;
    await(s.languages.setCurrentCourse(Course(QStringLiteral("en"))));
    // A plain course is written with an empty part after the colon, alongside the learning
    // language.
    EXPECT_EQ(s.item("current_course_specialization"), QStringLiteral("en:"));
    EXPECT_EQ(s.item("current_learning_lang"), QStringLiteral("en"));
}

TEST(LanguageChoiceKeys, AClearedInterfaceLanguageReadsAsNone)
{
    Store s;
    // An item that exists but was cleared reads as no choice, the same as a missing one.
    s.kc->items[QStringLiteral("ui_locale")] = QString();
    EXPECT_EQ(await(s.languages.uiLanguage()), std::nullopt);
}

TEST(LanguageChoiceKeys, UiByTargetIgnoresWhatIsNotAnObjectOfTexts)
{
    // An array, an object whose only value is not a string, broken JSON and an empty item all read
    // as an empty map, and none of them throws.
    for (const char *raw : {"[\"fr\"]", "{\"en\": 3}", "{not json", ""}) {
        SCOPED_TRACE(raw);
        Store s;
        s.kc->items[QStringLiteral("ui_locale_by_target")] = QString::fromLatin1(raw);
        EXPECT_TRUE(await(s.languages.uiByTarget()).empty());
    }

    Store s;
    s.kc->items[QStringLiteral("ui_locale_by_target")] = QStringLiteral(R"({"es":"fr","en":4,"de":"it"})");
    const auto map = await(s.languages.uiByTarget());
    // Of three entries only the two text values survive, kept in document order.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].first, QStringLiteral("es"));
    EXPECT_EQ(map[1].first, QStringLiteral("de"));

    await(s.languages.setUiForTarget(QStringLiteral("en"), QStringLiteral("pl")));
    // The new entry is appended after the kept ones, in compact JSON, and the non-text entry is
    // gone.
    EXPECT_EQ(s.item("ui_locale_by_target"), QStringLiteral(R"({"es":"fr","de":"it","en":"pl"})"));
}

TEST(LanguageChoiceKeys, SeedsTheTargetFromTheExplicitLanguageOnce)
{
    Store s;
    const GlobalParamStore params(s.kc);
    // Without an explicit interface language there is nothing to seed, so the item is never
    // written.
    await(seedUiForTargetFromExplicit(params, QStringLiteral("en")));
    EXPECT_EQ(s.item("ui_locale_by_target"), std::nullopt);

    await(s.languages.setUiLanguage(QStringLiteral("fr")));
    await(seedUiForTargetFromExplicit(params, QStringLiteral("en")));
    EXPECT_EQ(await(s.languages.uiForTarget(QStringLiteral("en"))), QStringLiteral("fr"));

    await(s.languages.setUiLanguage(QStringLiteral("de")));
    await(seedUiForTargetFromExplicit(params, QStringLiteral("en")));
    // The second seed leaves the first value in place, so a target is seeded only once.
    EXPECT_EQ(await(s.languages.uiForTarget(QStringLiteral("en"))), QStringLiteral("fr"));

    await(s.languages.clearUiLanguage());
    // Clearing leaves both items present but empty instead of removing them.
    EXPECT_EQ(s.item("ui_locale"), QString());
    EXPECT_EQ(s.item("ui_locale_by_target"), QString());
}

TEST(LanguageChoiceKeys, KeychainErrorsReachTheCaller)
{
    Store s;
    // Once a failure is set, every keychain access fails and the wrapper rethrows it as
    // PlatformError.
    s.kc->failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("interaction not allowed"));
    EXPECT_THROW(await(s.languages.uiLanguage()), PlatformError);
}

TEST(OnboardingKeys, FirstSessionEventIsTakenOnce)
{
    Store s;
    // Taking the event before arming it returns false.
    EXPECT_FALSE(await(s.onboarding.takeFirstSessionEvent()));
    await(s.onboarding.armFirstSessionEvent());
    EXPECT_TRUE(await(s.onboarding.takeFirstSessionEvent()));
    EXPECT_FALSE(await(s.onboarding.takeFirstSessionEvent()));
    // Arming again after the event was taken does not re-arm it: the item stays "sent", and the
    // next take still returns false.
    await(s.onboarding.armFirstSessionEvent());
    EXPECT_EQ(s.item("first_session_event"), QStringLiteral("sent"));
    EXPECT_FALSE(await(s.onboarding.takeFirstSessionEvent()));
}

TEST(OnboardingKeys, DoneIsTheTextTrue)
{
    Store s;
    EXPECT_FALSE(await(s.onboarding.onboardingDone()));
    // Only the exact text "true" counts as done; "yes" does not.
    s.kc->items[QStringLiteral("onboarding_done")] = QStringLiteral("yes");
    EXPECT_FALSE(await(s.onboarding.onboardingDone()));
    await(s.onboarding.markOnboardingDone());
    EXPECT_EQ(s.item("onboarding_done"), QStringLiteral("true"));
    EXPECT_TRUE(await(s.onboarding.onboardingDone()));
}
