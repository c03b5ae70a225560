/*
 * Tests the helpers behind the home screen. They cover the texts, segments and targets of the
 * next-step card for each home state, the coach-mark key, the greeting and profile line, the
 * streak and goal strip, weekday names and the spoken week, review-chart bars, shortcuts and the
 * wide-layout check. Expected texts are built by looking up the same English message keys with the
 * same arguments, rather than by writing out the strings. Home states are plain values such as
 * HomeResume or HomeBacklog, and analyticsKey names the state in failure messages.
 */
#include "core/utils/date_format.h"
#include "features/home_screens/home_next_step.h"

#include "features/onboarding_screens/onboarding_wizard.h"
#include "l10n/app_localizations.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Creates a fresh English localization for each call; args fill the message's placeholders.
QString homeTestText(const char *key, const QVariantList &args = {})
{
    return AppLocalizationsEn().message(QString::fromLatin1(key), args);
}

TEST(NextStepCard, TextsAndSegmentsForEachState)
{
    const AppLocalizationsEn en;
    struct Case {
        HomeState state;
        NextStepCardTexts expected;
    };
    // Builds the expected texts. The segment counts default to zero, so states without segments
    // expect none.
    auto texts = [](const char *header, QVariantList headerArgs, const char *title, QVariantList titleArgs, QString meta,
                    const char *primary, int segments = 0, int done = 0) {
        NextStepCardTexts t;
        t.header = homeTestText(header, headerArgs);
        t.title = homeTestText(title, titleArgs);
        t.meta = meta;
        t.primaryLabel = homeTestText(primary);
        t.segmentCount = segments;
        t.segmentDone = done;
        return t;
    };
    // 20 seconds per card.
    std::vector<Case> cases = {
        {HomeResume{10, 3, 4}, texts("homeCardResumeStep", {3, 4}, "homeCardResume", {10}, homeTestText("homeCardMinutes", {3}), "homeCtaResume", 4, 2)},
        {HomeFirstLaunch{}, texts("homeCardFirstStep", {}, "homeCardLearnFirst", {5}, homeTestText("homeCardLearnMeta", {3}), "homeCtaStart")},
        {HomeReviewsDue{7}, texts("homeCardTodayReview", {}, "homeCardReview", {7}, homeTestText("homeCardMinutes", {3}), "menuReview")},
        {HomeBacklog{20, 130, 4}, texts("homeCardCatchUp", {4}, "homeCardReview", {20}, homeTestText("homeCardBacklogMeta", {7, 130}), "homeCtaResume", 4, 0)},
        {HomeSessionDone{12, 5}, texts("homeCardNextStep", {}, "homeCardKeepReviewing", {12}, homeTestText("homeCardMinutes", {4}), "menuReview")},
    };
    // Only the backlog adds the why-so-many label, and only the finished session adds the
    // learn-new label with its 5.
    cases[3].expected.whyManyLabel = homeTestText("homeCardWhyMany");
    cases[4].expected.learnNewLabel = homeTestText("homeCardLearnNew", {5});
    for (const Case &c : cases)
        EXPECT_EQ(nextStepCardTexts(en, c.state, 20, 9, false), c.expected) << c.state.analyticsKey().toStdString();

    const NextStepCardTexts done = nextStepCardTexts(en, HomeAllDone{}, 20, 9, false);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.doneTitle, homeTestText("homeCardDoneToday"));
    EXPECT_EQ(done.doneLine, homeTestText("homeCardNextReviewTomorrow", {9}));
    EXPECT_EQ(done.learnMoreLabel, homeTestText("homeCardLearnMore"));
    // With the flag set, the done card names the reached goal instead.
    EXPECT_EQ(nextStepCardTexts(en, HomeAllDone{}, 20, 0, true).doneTitle, homeTestText("homeCardGoalReached"));
}

TEST(NextStepCard, MinutesUseFifteenSecondsWhenThePaceIsUnknown)
{
    // A pace of zero or below falls back to 15 s, so ten cards take 150 s and give 3. One card at
    // 6 s still gives one minute, and 61 cards at 60 s give 61.
    EXPECT_EQ(homeMinutesFor(10, 0), 3);
    EXPECT_EQ(homeMinutesFor(10, -4), 3);
    EXPECT_EQ(homeMinutesFor(1, 6), 1) << "at least one minute";
    EXPECT_EQ(homeMinutesFor(61, 60), 61);
}

TEST(NextStepCard, ActionsGoOrPushAsEachStateSays)
{
    using T = NextStepTarget;
    const T review{T::Push, QStringLiteral("/learn?mode=review"), true, {}};
    const T stack{T::Go, QStringLiteral("/stack"), true, {}};
    // Resume has no location, review-like states push the review screen, and first launch goes to
    // the stack. Only the secondary actions carry a name and a false flag.
    EXPECT_EQ(nextStepTarget(HomeResume{3, 2, 4}, NextStepAction::primary), (T{T::Resume, {}, true, {}}));
    EXPECT_EQ(nextStepTarget(HomeFirstLaunch{}, NextStepAction::primary), stack);
    for (const HomeState &s : {HomeState(HomeReviewsDue{3}), HomeState(HomeBacklog{20, 80, 3}), HomeState(HomeSessionDone{5, 5})})
        EXPECT_EQ(nextStepTarget(s, NextStepAction::primary), review) << s.analyticsKey().toStdString();
    EXPECT_EQ(nextStepTarget(HomeSessionDone{5, 5}, NextStepAction::learnNew), (T{T::Go, QStringLiteral("/stack"), false, QStringLiteral("learn_new")}));
    EXPECT_EQ(nextStepTarget(HomeAllDone{}, NextStepAction::learnMore), (T{T::Go, QStringLiteral("/stack"), false, QStringLiteral("learn_more")}));
    EXPECT_EQ(nextStepTarget(HomeBacklog{20, 80, 3}, NextStepAction::catchUpTips),
              (T{T::Push, QStringLiteral("/card/1646875"), false, QStringLiteral("catch_up_tips")}));
}

// The coach mark over the card says what is true of it: nothing on a done card or a learning
// run to resume, where no card waits for a review.
TEST(NextStepCard, TheCoachMarkSpeaksOfWaitingCardsOnlyWhenCardsWaitForAReview)
{
    const std::pair<HomeState, std::optional<QString>> cases[] = {
        {HomeFirstLaunch{}, QStringLiteral("tooltipStartLearning")},
        {HomeReviewsDue{3}, QStringLiteral("tooltipDashboardMemorize")},
        {HomeBacklog{20, 80, 3}, QStringLiteral("tooltipDashboardMemorize")},
        {HomeSessionDone{5, 5}, QStringLiteral("tooltipDashboardMemorize")},
        {HomeResume{3, 2, 4}, std::nullopt},
        {HomeAllDone{}, std::nullopt},
    };
    for (const auto &[state, expected] : cases)
        EXPECT_EQ(homeTutorialMessageKey(state), expected) << state.analyticsKey().toStdString();
}

TEST(NextStepGreeting, NamesTheLearnerWhenKnownAndShowsTheProfileOnFirstLaunch)
{
    const AppLocalizationsEn en;
    // Without a name, the plain greeting is used. With one, the named message takes the name and
    // the subtitle takes the due count.
    EXPECT_EQ(homeGreeting(en, HomeReviewsDue{4}, std::nullopt, std::nullopt).title, homeTestText("homeGreetReviewsDue"));
    EXPECT_EQ(homeGreeting(en, HomeReviewsDue{4}, QStringLiteral("Ada"), std::nullopt),
              (HomeGreeting{homeTestText("homeGreetReviewsDueNamed", {QStringLiteral("Ada")}), homeTestText("homeGreetReviewsDueSub", {4})}));
    EXPECT_EQ(homeGreeting(en, HomeBacklog{20, 90, 3}, QStringLiteral("Ada"), std::nullopt).subtitle, homeTestText("homeGreetBacklogSub", {20}));
    EXPECT_EQ(homeGreeting(en, HomeFirstLaunch{}, std::nullopt, std::nullopt).subtitle, homeTestText("homeGreetFirstLaunchSub"));
    // On first launch, a profile with daily minutes replaces the default subtitle with the minutes
    // and their unit.
    EXPECT_EQ(homeGreeting(en, HomeFirstLaunch{}, std::nullopt, HomeProfile{std::nullopt, 10, std::nullopt}).subtitle,
              QStringLiteral("10 ") + homeTestText("minPerDayUnit"));
}

TEST(NextStepGreeting, ProfileLineJoinsThePartsThatArePresent)
{
    const AppLocalizationsEn en;
    // Both no profile and a profile with no parts give no line.
    EXPECT_EQ(homeProfileLine(en, std::nullopt), std::nullopt);
    EXPECT_EQ(homeProfileLine(en, HomeProfile{}), std::nullopt);
    // Levels map to message keys by range: 0 and 1 share a key, as do 2 and 3, and the higher
    // levels follow the listed keys.
    const std::pair<int, const char *> levels[] = {{0, "levelDescriptionCEFR_0_1"}, {1, "levelDescriptionCEFR_0_1"},
                                                   {2, "levelDescriptionCEFR_0_3"}, {3, "levelDescriptionCEFR_0_3"},
                                                   {5, "levelDescriptionCEFR_4_5"}, {7, "levelDescriptionCEFR_6_7"},
                                                   {9, "levelDescriptionCEFR_8_9"}, {10, "levelDescriptionCEFR_10_99"}};
    for (const auto &[level, key] : levels)
        EXPECT_EQ(homeProfileLine(en, HomeProfile{level, std::nullopt, std::nullopt}), homeTestText(key)) << level;
    // The home names the level the learner chose in the onboarding.
    for (const OnboardingLevel &chosen : kOnboardingLevels)
        EXPECT_TRUE(homeProfileLine(en, HomeProfile{chosen.value, std::nullopt, std::nullopt})->endsWith(QLatin1String(chosen.code))) << chosen.code;
    const auto line = homeProfileLine(en, HomeProfile{4, 15, std::nullopt});
    // The level and the daily minutes are joined with a middle dot between them.
    EXPECT_EQ(line, homeTestText("levelDescriptionCEFR_4_5") + QStringLiteral(" · 15 ") + homeTestText("minPerDayUnit"));
}

TEST(HomeStrip, StreakTextAndGoal)
{
    const AppLocalizationsEn en;
    HomeProgress p;
    p.streak = 4;
    // Having nothing known yet wins over any streak. Once cards are known, the streak counts days,
    // and a zero streak asks the learner to restart.
    EXPECT_EQ(homeStreakText(en, p), homeTestText("homeStreakStartsToday")) << "nothing learned yet, whatever the streak";
    p.known = 3;
    EXPECT_EQ(homeStreakText(en, p), homeTestText("homeStreakDays", {4}));
    p.streak = 0;
    EXPECT_EQ(homeStreakText(en, p), homeTestText("homeStreakRestart"));

    // No daily goal counts as not reached. 35 against 20 reaches it, and 19 against 20 does not.
    EXPECT_FALSE(homeGoalReached(p));
    p.dailyGoal = DailyGoal{35, 20};
    EXPECT_TRUE(homeGoalReached(p));
    p.dailyGoal = DailyGoal{19, 20};
    EXPECT_FALSE(homeGoalReached(p));
}

TEST(HomeStrip, WeekdayNamesStartOnMondayInTheInterfaceLanguage)
{
    EXPECT_EQ(homeWeekdayNames(QStringLiteral("en")), (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
    EXPECT_EQ(homeWeekdayNames(QStringLiteral("fr")), (QStringList{"L", "M", "M", "J", "V", "S", "D"}));
    EXPECT_EQ(homeWeekdayNames(QStringLiteral("de")).first(), QStringLiteral("M"));
    // The same names as the date pattern "EEEEE" of each interface language, from a Monday.
    const QDate monday(2026, 1, 5);
    // Each day is taken at midday before formatting, and the empty code and pt_BR are checked too.
    for (const char *language : {"en", "fr", "es", "it", "de", "pt", "pl", "pt_BR", ""}) {
        QStringList pattern;
        for (int i = 0; i < 7; ++i)
            pattern << formatDatePattern(monday.addDays(i).startOfDay().addSecs(12 * 3600), QStringLiteral("EEEEE"),
                                         QString::fromLatin1(language));
        EXPECT_EQ(homeWeekdayNames(QString::fromLatin1(language)), pattern) << language;
    }
}

// The letters under the dots mean nothing read aloud: a screen reader says which days, by their
// names in the interface language.
TEST(HomeStrip, WeekSpokenNamesThePractisedDays)
{
    // An empty week is spoken as an empty string. Practised days are named in week order from
    // Monday, in each language's own wording and punctuation.
    const std::array<bool, 7> none{};
    const std::array<bool, 7> mondayAndSunday{true, false, false, false, false, false, true};
    const std::array<bool, 7> midweek{false, false, true, true, false, false, false};
    const struct {
        const char *language;
        std::array<bool, 7> practised;
        const char *spoken;
    } cases[] = {
        {"en", none, ""},
        {"en", mondayAndSunday, "Practised this week: Monday, Sunday"},
        {"en", midweek, "Practised this week: Wednesday, Thursday"},
        {"fr", midweek, "Pratiqué cette semaine\u00a0: mercredi, jeudi"},
        {"de", mondayAndSunday, "Diese Woche geübt: Montag, Sonntag"},
    };
    for (const auto &c : cases) {
        const auto texts = lookupAppLocalizations(QString::fromLatin1(c.language));
        EXPECT_EQ(homeWeekSpoken(*texts, c.practised), QString::fromUtf8(c.spoken)) << c.language << " " << c.spoken;
    }
}

TEST(HomeReviewChart, BarHeightsKindsAndAccessibleValue)
{
    using V = std::array<std::optional<int>, 7>;
    // Index 1 is today. The zero before it keeps a stub height of 3 with no value shown, and
    // today's 5, the largest value, reaches the full height. Days without a value are future bars
    // of height 0.
    const V tuesday{0, 5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const auto bars = homeReviewBars(tuesday, 1);
    EXPECT_EQ(bars[0].height, 3);
    EXPECT_EQ(bars[0].kind, HomeBar::Zero);
    EXPECT_FALSE(bars[0].showValue);
    EXPECT_EQ(bars[1].height, kHomeBarMaxHeight);
    EXPECT_EQ(bars[1].kind, HomeBar::Today);
    EXPECT_TRUE(bars[1].showValue);
    for (int i = 2; i < 7; ++i) {
        EXPECT_EQ(bars[std::size_t(i)].height, 0) << i;
        EXPECT_EQ(bars[std::size_t(i)].kind, HomeBar::Future) << i;
    }
    // The accessible value lists only the days that have a value.
    EXPECT_EQ(homeReviewChartValue(tuesday), QStringLiteral("0, 5"));

    const V small{100, 1, 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Against the largest value, 100, the 50 gets a height of 55, while 1 is raised to the minimum
    // of 6.
    const auto smallBars = homeReviewBars(small, 2);
    EXPECT_EQ(smallBars[1].height, 6) << "a small value keeps the minimum height";
    EXPECT_EQ(smallBars[1].kind, HomeBar::Normal);
    EXPECT_EQ(smallBars[2].height, 55);

    const V empty{};
    // An all-empty week draws nothing and has an empty accessible value.
    EXPECT_EQ(homeReviewBars(empty, 6)[6].height, 0);
    EXPECT_EQ(homeReviewChartValue(empty), QString());
}

TEST(HomeShortcuts, LessonsAndDialoguesOnlyWhenTheCourseHasThem)
{
    const AppLocalizationsEn en;
    auto targets = [](const std::vector<HomeShortcut> &list) {
        QStringList out;
        for (const auto &s : list)
            out << s.target + QLatin1Char('=') + s.location;
        return out;
    };
    // With no lessons category and no dialogues, only hands-free and card creation remain. With
    // both, lessons and dialogues come first.
    EXPECT_EQ(targets(homeShortcuts(en, std::nullopt, false)), (QStringList{"hands_free=/hands-free", "create_card=/explore/card/new"}));
    CategoryRow lessons;
    lessons.id = QStringLiteral("789");
    // The course's own name is in the language the course is written for.
    lessons.name = QStringLiteral("Leçons");
    const auto all = homeShortcuts(en, lessons, true);
    EXPECT_EQ(targets(all), (QStringList{"lessons=/explore/cat/789", "dialogues=/dialogs", "hands_free=/hands-free", "create_card=/explore/card/new"}));
    // The label comes from the interface messages, not from the category's name, whether that name
    // is set or not.
    EXPECT_EQ(all.front().label, QStringLiteral("Lessons")) << "named in the interface's language";
    lessons.name.reset();
    EXPECT_EQ(homeShortcuts(en, lessons, false).front().label, QStringLiteral("Lessons"));
    EXPECT_EQ(homeShortcuts(AppLocalizationsFr(), lessons, false).front().label, QStringLiteral("Leçons"));
}

TEST(HomeLayout, WideNeedsBothWidthAndHeight)
{
    // Width must reach 700 and the height must be enough too: 800 by 450 is too short and 699 by
    // 900 too narrow.
    EXPECT_FALSE(isWideHome({800, 450}));
    EXPECT_FALSE(isWideHome({699, 900}));
    EXPECT_TRUE(isWideHome({700, 500}));
    EXPECT_TRUE(isWideHome({1100, 700}));
}

} // namespace
