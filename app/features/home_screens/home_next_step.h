#pragma once

// What the next-step home shows, as pure functions of the home's state and figures: the
// greeting, the next-step card, the progress strip, the reviewed-cards chart of the week and
// the themes card; and what each of the card's actions does.

#include "features/home_screens/home_providers.h"
#include "features/home_screens/home_state.h"

#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tolva {

class AppLocalizations;

// At least 700 wide and 500 high.
bool isWideHome(QSizeF size);

// Level, objective and minutes per day joined with " · "; none without a profile or parts.
std::optional<QString> homeProfileLine(const AppLocalizations &texts, const std::optional<HomeProfile> &profile);

struct HomeGreeting {
    QString title;
    QString subtitle;
    bool operator==(const HomeGreeting &) const = default;
};
HomeGreeting homeGreeting(const AppLocalizations &texts, const HomeState &state, const std::optional<QString> &firstName,
                          const std::optional<HomeProfile> &profile);

// Minutes for `cards` cards at `secondsPerCard` (15 when unknown), at least 1.
int homeMinutesFor(int cards, int secondsPerCard);

enum class NextStepAction { primary, learnNew, learnMore, catchUpTips };

struct NextStepCardTexts {
    // The done card (all done) replaces the rest.
    bool done = false;
    QString header;
    QString title;
    QString meta;
    QString primaryLabel;
    int segmentCount = 0; // 0: no step segments
    int segmentDone = 0;
    QString whyManyLabel;  // backlog only
    QString learnNewLabel; // session done only
    QString doneTitle;
    QString doneLine;
    QString learnMoreLabel;
    bool operator==(const NextStepCardTexts &) const = default;
};
NextStepCardTexts nextStepCardTexts(const AppLocalizations &texts, const HomeState &state, int secondsPerCard, int dueWithinDay,
                                    bool goalReached);

// The message of the coach mark over the next-step card: "learn your first cards" on a first
// launch, "cards are waiting for you" when the card offers a review; none when neither is true
// (the coach mark waits for a state where it is).
std::optional<QString> homeTutorialMessageKey(const HomeState &state);

// What an action leads to: the analytics it sends and the navigation.
struct NextStepTarget {
    enum Kind { Go, Push, Resume };
    Kind kind = Go;
    QString location;            // for Go and Push
    bool primaryEvent = false;   // home_primary_cta_tapped with the state's key
    QString secondaryTarget;     // home_secondary_tapped with this target, when not empty
    bool operator==(const NextStepTarget &) const = default;
};
NextStepTarget nextStepTarget(const HomeState &state, NextStepAction action);

// A daily goal exists and today's minutes reached it.
bool homeGoalReached(const HomeProgress &progress);

// The weekday names Monday to Sunday in the interface locale: narrow (the strip's letters) or
// long (what a screen reader says of them).
QStringList homeWeekdayNames(const QString &localeName, QLocale::FormatType format = QLocale::NarrowFormat);

// What a screen reader says of the strip's week: the days practised (Monday first), or nothing
// when none was.
QString homeWeekSpoken(const AppLocalizations &texts, const std::array<bool, 7> &practised);

QString homeStreakText(const AppLocalizations &texts, const HomeProgress &progress);

struct HomeBar {
    std::optional<int> value;
    double height = 0;
    enum Kind { Future, Zero, Today, Normal };
    Kind kind = Future;
    bool showValue = false;
    bool operator==(const HomeBar &) const = default;
};
inline constexpr double kHomeBarMaxHeight = 110;
std::array<HomeBar, 7> homeReviewBars(const std::array<std::optional<int>, 7> &values, int todayIndex);
// The chart's accessible value: the present values, Monday first, joined with ", ".
QString homeReviewChartValue(const std::array<std::optional<int>, 7> &values);

struct HomeShortcut {
    QString target;
    QString location;
    QString label;
    QString icon; // qrc address
    bool operator==(const HomeShortcut &) const = default;
};
std::vector<HomeShortcut> homeShortcuts(const AppLocalizations &texts, const std::optional<CategoryRow> &lessons, bool hasDialogs);

} // namespace tolva
