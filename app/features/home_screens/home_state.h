#pragma once

// The home tab's next step and its figures, as pure values and functions; the providers that
// gather their inputs are in home_providers.h.
//
//   const HomeState s = resolveHomeState(batch, cap, known, quotaUsed, position, due);
//   if (const auto *backlog = s.as<HomeBacklog>()) ... backlog->sessions ...

#include "features/learning_screens/learning_resume.h"
#include "features/progress/stats_repository.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tolva {

// The number of new cards the home offers to learn.
inline constexpr int kHomeNewCards = 5;

struct HomeResume {
    int cards = 0;     // cards left in the saved run
    int step = 0;      // position of the saved step, from 1
    int stepCount = 0; // steps of the course's learning path
    bool operator==(const HomeResume &) const = default;
};
struct HomeFirstLaunch {
    int newCards = kHomeNewCards;
    bool operator==(const HomeFirstLaunch &) const = default;
};
struct HomeReviewsDue {
    int due = 0;
    bool operator==(const HomeReviewsDue &) const = default;
};
struct HomeBacklog {
    int batch = 0;    // size of the next review session
    int due = 0;
    int sessions = 0; // sessions needed to clear the backlog
    bool operator==(const HomeBacklog &) const = default;
};
struct HomeSessionDone {
    int nextSessionSize = 0;
    int newCards = kHomeNewCards;
    bool operator==(const HomeSessionDone &) const = default;
};
struct HomeAllDone {
    bool operator==(const HomeAllDone &) const = default;
};

// One of the six home states.
class HomeState {
public:
    using Variant = std::variant<HomeResume, HomeFirstLaunch, HomeReviewsDue, HomeBacklog, HomeSessionDone, HomeAllDone>;

    HomeState() = default; // all done
    template <class S>
        requires(!std::is_same_v<std::decay_t<S>, HomeState> && std::is_constructible_v<Variant, S>)
    HomeState(S state)
        : _state(std::move(state))
    {
    }

    // Sent with the home's analytics events ("resume", "first_launch", ...).
    QString analyticsKey() const;
    // The main action opens a review session (reviews due, backlog, session done).
    bool opensReview() const;
    // The tab shell's name for the same question.
    bool isReviewStep() const { return opensReview(); }
    // The cards of the step the state proposes: 5 for a first launch, none when all is done.
    std::optional<int> nextSessionSize() const;

    template <class S>
    const S *as() const
    {
        return std::get_if<S>(&_state);
    }
    const Variant &variant() const { return _state; }
    bool operator==(const HomeState &) const = default;

private:
    Variant _state = HomeAllDone{};
};

// Where a saved learning run would resume.
struct ResumePosition {
    int cards = 0;
    int step = 0; // from 1
    int stepCount = 0;
    bool operator==(const ResumePosition &) const = default;
};

// The saved step's place in the course's steps; a step the course lacks resumes at the next
// later step of the path, else at the last one.
std::optional<ResumePosition> resumePositionOf(const std::optional<LearningResume> &resume, const std::vector<LearningStep> &steps);

// The next step; a run saved at the first step is not offered as a resume.
HomeState resolveHomeState(int batch, int cap, int known, bool quotaUsed, const std::optional<ResumePosition> &position, int due);

// Minutes to finish a saved run: 36 seconds per card at the first step, fewer at later ones.
int resumeMinutes(int cards, int step, int stepCount);

// A whole number of minutes above 0, else none.
std::optional<int> parseDailyGoalMinutes(const std::optional<QString> &text);

struct DatedCount {
    QDateTime date;
    int value = 0;
};
// This week's cards per day, Monday first; none for the days after today.
std::array<std::optional<int>, 7> weekValues(const std::vector<DatedCount> &entries, const QDateTime &now);
// This week's days with a date, Monday first.
std::array<bool, 7> weekActivity(const std::vector<QDateTime> &dates, const QDateTime &now);

// At most 3 themes with learned cards, most learned first; no bonus content.
std::vector<StatItem> themesInProgress(const std::vector<StatItem> &categoryStats);

// Foreground seconds of today not yet stored: from the span's start (or local midnight of
// `until`'s day, whichever is later) to `until`.
qint64 foregroundSecondsToday(std::optional<qint64> sinceMs, const QDateTime &until);

} // namespace tolva
