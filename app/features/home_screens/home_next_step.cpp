/*
 * Turns the home's state and progress into what the next-step home displays. That covers the
 * greeting, the next-step card's texts and where its buttons lead, the streak and week texts, the
 * review bar chart and the shortcut list. Texts are looked up through AppLocalizations by key with
 * placeholder arguments. The state's variant is tested one after another with as<>(), and the last
 * branch covers whatever state matched no test.
 */
#include "features/home_screens/home_next_step.h"

#include "features/onboarding/course_catalog.h"
#include "l10n/app_localizations.h"

#include <QDate>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
// Keys are Latin-1 literals; args fill the message's placeholders.
QString homeText(const AppLocalizations &texts, const char *key, const QVariantList &args = {})
{
    return texts.message(QString::fromLatin1(key), args);
}
} // namespace

// Both dimensions must reach their threshold: 800×600 is wide, 800×400 is not.
bool isWideHome(QSizeF size)
{
    return size.width() >= 700 && size.height() >= 500;
}

// Parts come in a fixed order (level, objective, minutes per day), joined by a middle dot. The
// result is none when there is no profile or none of these fields is set.
std::optional<QString> homeProfileLine(const AppLocalizations &texts, const std::optional<HomeProfile> &profile)
{
    if (!profile)
        return std::nullopt;
    QStringList parts;
    if (profile->level) {
        const int level = *profile->level;
        // The onboarding stores A0 as 0 and A1 as 2: the home names the level chosen there.
        const char *key = level <= 1   ? "levelDescriptionCEFR_0_1"
                          : level <= 3 ? "levelDescriptionCEFR_0_3"
                          : level <= 5 ? "levelDescriptionCEFR_4_5"
                          : level <= 7 ? "levelDescriptionCEFR_6_7"
                          : level <= 9 ? "levelDescriptionCEFR_8_9"
                                       : "levelDescriptionCEFR_10_99";
        parts << homeText(texts, key);
    }
    if (profile->objective)
        parts << objectiveLabel(texts, *profile->objective);
    if (profile->minutesPerDay)
        parts << QString::number(*profile->minutesPerDay) + QLatin1Char(' ') + homeText(texts, "minPerDayUnit");
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

HomeGreeting homeGreeting(const AppLocalizations &texts, const HomeState &state, const std::optional<QString> &firstName,
                          const std::optional<HomeProfile> &profile)
{
    if (const auto *s = state.as<HomeResume>())
        return {homeText(texts, "homeGreetResume"), homeText(texts, "homeGreetResumeSub", {s->cards})};
    // Without a profile line, the first-launch greeting falls back to its generic subtitle.
    if (state.as<HomeFirstLaunch>())
        return {homeText(texts, "homeGreetFirstLaunch"), homeProfileLine(texts, profile).value_or(homeText(texts, "homeGreetFirstLaunchSub"))};
    // The reviews-due and backlog greetings use their named variant only when a first name is
    // given.
    if (const auto *s = state.as<HomeReviewsDue>())
        return {firstName ? homeText(texts, "homeGreetReviewsDueNamed", {*firstName}) : homeText(texts, "homeGreetReviewsDue"),
                homeText(texts, "homeGreetReviewsDueSub", {s->due})};
    if (const auto *s = state.as<HomeBacklog>())
        return {firstName ? homeText(texts, "homeGreetBacklogNamed", {*firstName}) : homeText(texts, "homeGreetBacklog"),
                homeText(texts, "homeGreetBacklogSub", {s->batch})};
    if (state.as<HomeSessionDone>())
        return {homeText(texts, "homeGreetSessionDone"), homeText(texts, "homeGreetSessionDoneSub")};
    // Reached by the all-done state and by any state that no test above matched.
    return {homeText(texts, "homeGreetAllDone"), homeText(texts, "homeGreetAllDoneSub")};
}

int homeMinutesFor(int cards, int secondsPerCard)
{
    // A non-positive pace falls back to 15 seconds per card. The result is rounded up and at least
    // one minute: 10 cards at 15 s give ceil(2.5) = 3, and 0 cards give 1.
    const double s = secondsPerCard > 0 ? secondsPerCard : 15;
    return std::max(1, int(std::ceil(cards * s / 60.0)));
}

std::optional<QString> homeTutorialMessageKey(const HomeState &state)
{
    if (state.as<HomeFirstLaunch>())
        return QStringLiteral("tooltipStartLearning");
    // Checked after first launch; every other state that does not open a review gets no tooltip.
    if (state.opensReview())
        return QStringLiteral("tooltipDashboardMemorize");
    return std::nullopt;
}

NextStepCardTexts nextStepCardTexts(const AppLocalizations &texts, const HomeState &state, int secondsPerCard, int dueWithinDay,
                                    bool goalReached)
{
    NextStepCardTexts c;
    if (const auto *s = state.as<HomeResume>()) {
        c.header = homeText(texts, "homeCardResumeStep", {s->step, s->stepCount});
        c.title = homeText(texts, "homeCardResume", {s->cards});
        c.meta = homeText(texts, "homeCardMinutes", {resumeMinutes(s->cards, s->step, s->stepCount)});
        c.primaryLabel = homeText(texts, "homeCtaResume");
        c.segmentCount = s->stepCount;
        // Segments filled so far: at step 2 of 4, one of four segments is done.
        c.segmentDone = s->step - 1;
    } else if (const auto *s = state.as<HomeFirstLaunch>()) {
        c.header = homeText(texts, "homeCardFirstStep");
        c.title = homeText(texts, "homeCardLearnFirst", {s->newCards});
        // Five cards at 36 seconds, rounded up.
        c.meta = homeText(texts, "homeCardLearnMeta", {3});
        c.primaryLabel = homeText(texts, "homeCtaStart");
    } else if (const auto *s = state.as<HomeReviewsDue>()) {
        c.header = homeText(texts, "homeCardTodayReview");
        c.title = homeText(texts, "homeCardReview", {s->due});
        c.meta = homeText(texts, "homeCardMinutes", {homeMinutesFor(s->due, secondsPerCard)});
        c.primaryLabel = homeText(texts, "menuReview");
    } else if (const auto *s = state.as<HomeBacklog>()) {
        c.header = homeText(texts, "homeCardCatchUp", {s->sessions});
        c.title = homeText(texts, "homeCardReview", {s->batch});
        c.meta = homeText(texts, "homeCardBacklogMeta", {homeMinutesFor(s->batch, secondsPerCard), s->due});
        c.primaryLabel = homeText(texts, "homeCtaResume");
        // The backlog bar has one segment per catch-up session, none done yet.
        c.segmentCount = s->sessions;
        c.segmentDone = 0;
        c.whyManyLabel = homeText(texts, "homeCardWhyMany");
    } else if (const auto *s = state.as<HomeSessionDone>()) {
        c.header = homeText(texts, "homeCardNextStep");
        c.title = homeText(texts, "homeCardKeepReviewing", {s->nextSessionSize});
        c.meta = homeText(texts, "homeCardMinutes", {homeMinutesFor(s->nextSessionSize, secondsPerCard)});
        c.primaryLabel = homeText(texts, "menuReview");
        c.learnNewLabel = homeText(texts, "homeCardLearnNew", {s->newCards});
    } else {
        // The all-done card; goalReached only chooses its title.
        c.done = true;
        c.doneTitle = homeText(texts, goalReached ? "homeCardGoalReached" : "homeCardDoneToday");
        c.doneLine = homeText(texts, "homeCardNextReviewTomorrow", {dueWithinDay});
        c.learnMoreLabel = homeText(texts, "homeCardLearnMore");
    }
    return c;
}

NextStepTarget nextStepTarget(const HomeState &state, NextStepAction action)
{
    // The primary action resumes, opens a review or goes to the stack, depending on the state.
    // Only it sets the flag; each other action carries its own tag instead.
    switch (action) {
    case NextStepAction::primary:
        if (state.as<HomeResume>())
            return {NextStepTarget::Resume, QString(), true, QString()};
        if (state.opensReview())
            return {NextStepTarget::Push, QStringLiteral("/learn?mode=review"), true, QString()};
        return {NextStepTarget::Go, QStringLiteral("/stack"), true, QString()};
    case NextStepAction::learnNew:
        return {NextStepTarget::Go, QStringLiteral("/stack"), false, QStringLiteral("learn_new")};
    case NextStepAction::learnMore:
        return {NextStepTarget::Go, QStringLiteral("/stack"), false, QStringLiteral("learn_more")};
    case NextStepAction::catchUpTips:
        return {NextStepTarget::Push, QStringLiteral("/card/1646875"), false, QStringLiteral("catch_up_tips")};
    }
    // Reached only for a value outside the enumeration, and gives a default target.
    return {};
}

bool homeGoalReached(const HomeProgress &progress)
{
    // False without a daily goal. The goal counts as reached at equality, for example 10 of 10
    // minutes.
    return progress.dailyGoal && progress.dailyGoal->minutesToday >= progress.dailyGoal->goalMinutes;
}

QStringList homeWeekdayNames(const QString &localeName, QLocale::FormatType format)
{
    // Monday first in every locale. Qt's narrow day names are the date pattern "EEEEE" of the
    // same locale data, without building a date formatter (and its calendar, zone and number
    // data) on the way to the home.
    // No name: the default locale, as the date pattern had it; Qt's "C" locale numbers the days
    // where the pattern gives the English letters.
    QLocale locale = localeName.isEmpty() ? QLocale() : QLocale(localeName);
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QStringList names;
    // Seven names, from index 0 for Monday to index 6 for Sunday, the order homeWeekSpoken's flags
    // use.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names << locale.dayName(day, format);
    return names;
}

QString homeWeekSpoken(const AppLocalizations &texts, const std::array<bool, 7> &practised)
{
    // practised[0] is Monday, matching the names. The result is empty when no day was practised.
    const QStringList names = homeWeekdayNames(texts.localeName(), QLocale::LongFormat);
    QStringList days;
    for (int i = 0; i < 7; ++i) {
        if (practised[std::size_t(i)])
            days << names.value(i);
    }
    return days.isEmpty() ? QString() : homeText(texts, "homeWeekPractised", {days.join(QStringLiteral(", "))});
}

QString homeStreakText(const AppLocalizations &texts, const HomeProgress &progress)
{
    // Nothing known takes precedence over the streak, so a learner without cards always gets the
    // starting text.
    if (progress.known == 0)
        return homeText(texts, "homeStreakStartsToday");
    if (progress.streak == 0)
        return homeText(texts, "homeStreakRestart");
    return homeText(texts, "homeStreakDays", {progress.streak});
}

std::array<HomeBar, 7> homeReviewBars(const std::array<std::optional<int>, 7> &values, int todayIndex)
{
    // Starting at 1 keeps the division defined when every value is 0 or absent; the largest value
    // gets the full height.
    int m = 1;
    for (const auto &v : values)
        if (v)
            m = std::max(m, *v);
    std::array<HomeBar, 7> bars;
    for (int i = 0; i < 7; ++i) {
        HomeBar &bar = bars[std::size_t(i)];
        bar.value = values[std::size_t(i)];
        // No value marks a future day, which gets no bar, and zero gets a stub of height 3. Any
        // other value is scaled against the largest with a floor of 6 and marked Today at
        // todayIndex. With values 4 and 8, the 4 gets half of kHomeBarMaxHeight. Zero bars never
        // show their value or the Today mark.
        if (!bar.value) {
            bar.kind = HomeBar::Future;
            bar.height = 0;
        } else if (*bar.value == 0) {
            bar.kind = HomeBar::Zero;
            bar.height = 3;
        } else {
            bar.kind = i == todayIndex ? HomeBar::Today : HomeBar::Normal;
            bar.height = std::max(6.0, double(*bar.value) / m * kHomeBarMaxHeight);
        }
        bar.showValue = bar.value && *bar.value > 0;
    }
    return bars;
}

QString homeReviewChartValue(const std::array<std::optional<int>, 7> &values)
{
    // Future days are left out but zeros stay, so values 3, 0 and none give "3, 0".
    QStringList present;
    for (const auto &v : values)
        if (v)
            present << QString::number(*v);
    return present.join(QStringLiteral(", "));
}

std::vector<HomeShortcut> homeShortcuts(const AppLocalizations &texts, const std::optional<CategoryRow> &lessons, bool hasDialogs)
{
    std::vector<HomeShortcut> out;
    // Named in the interface's language: the category's own name is in the course's (an English
    // course for French speakers calls it "Leçons").
    if (lessons)
        out.push_back({QStringLiteral("lessons"), QStringLiteral("/explore/cat/") + lessons->id, homeText(texts, "homeShortcutLessons"),
                       QStringLiteral("qrc:/assets/icons/lecon.svg")});
    // Lessons and dialogues are added only when present, while hands-free and card creation always
    // are. The list therefore holds two to four entries, in this order.
    if (hasDialogs)
        out.push_back({QStringLiteral("dialogues"), QStringLiteral("/dialogs"), homeText(texts, "menuDialog"),
                       QStringLiteral("qrc:/assets/icons/dialogue.svg")});
    out.push_back({QStringLiteral("hands_free"), QStringLiteral("/hands-free"), homeText(texts, "menuHandsFree"),
                   QStringLiteral("qrc:/assets/icons/mainlibres.svg")});
    out.push_back({QStringLiteral("create_card"), QStringLiteral("/explore/card/new"), homeText(texts, "homeShortcutCreateCard"),
                   QStringLiteral("qrc:/assets/icons/createcard.svg")});
    return out;
}

} // namespace tolva
