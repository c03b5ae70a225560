#pragma once

// The home tab's providers: its next step, the figures of its strip and week chart, the
// learner's profile line and first name, the themes in progress, the lesson shortcut's
// category and the signal that the start-up messages were shown.

#include "features/cards/card_row.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/home_screens/home_state.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

extern const FutureProvider<HomeState> homeStateProvider;

struct DailyGoal {
    int minutesToday = 0;
    int goalMinutes = 0;
    bool operator==(const DailyGoal &) const = default;
};

struct HomeProgress {
    std::optional<DailyGoal> dailyGoal; // none without a daily goal
    int known = 0;
    int mature = 0;
    int secondsPerCard = 0; // 0 or less when unknown
    int streak = 0;
    int dueWithinDay = 0;  // learnt cards due before this moment tomorrow
    int todayIndex = 0;    // Monday 0 to Sunday 6
    std::array<bool, 7> weekActivity{};
    std::array<std::optional<int>, 7> weekValues;
    int learnedThisWeek = 0;
    bool operator==(const HomeProgress &) const = default;
};
// The progress counters (known, mature, streak) and the home's own figures, combined.
extern const FutureProvider<HomeProgress> homeProgressProvider;
// The home's own figures, the counters left at 0. Apart from the counters so that the counters'
// result, when it comes, does not send the home's reads to the worker again.
extern const FutureProvider<HomeProgress> homeFiguresProvider;

struct HomeProfile {
    std::optional<int> level;
    std::optional<int> minutesPerDay;
    std::optional<QString> objective;
    bool operator==(const HomeProfile &) const = default;
};
extern const FutureProvider<HomeProfile> homeProfileProvider;
extern const FutureProvider<std::optional<QString>> homeFirstNameProvider;

// At most three themes in progress.
extern const FutureProvider<std::vector<StatItem>> homeThemesProvider;
// The first root category of type lesson.
extern const FutureProvider<std::optional<CategoryRow>> homeLessonsCategoryProvider;

// Set once the start-up messages of the home tab were shown (or failed); home screens wait
// for it before showing their own messages. One per container; a later set is ignored.
using StartupMessagesCompleter = OneShot<>;
extern const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider;

// Starts the home's reads before its screen is made: the database answers them while the
// window's thread builds the screens, instead of after.
void startHomeReads(ProviderContainer &container);

} // namespace tolva
