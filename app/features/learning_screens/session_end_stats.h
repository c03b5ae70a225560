#pragma once

// What the end of a session shows: its figures, and the bonus the finished session unlocked.

#include "core/state/provider_container.h"
#include "features/learning_screens/session_mode.h"
#include "features/progress/bonus_repository.h"

#include <optional>

namespace tolva {

struct EndSessionStats {
    double avgTimeByDaySeconds = 0;
    int known = 0;
    int knownIn3Months = 0;
    int mature = 0;
    int streak = 0;
    int toReviewNow = 0;
    int toReviewTomorrow = 0;
    bool operator==(const EndSessionStats &) const = default;
};
extern const FutureProvider<EndSessionStats> endSessionStatsProvider;

// The bonus unlocked by the session of that mode that just finished; a session start
// invalidates every member so that it is computed after the session's answers.
extern const FutureFamily<std::optional<UnlockedBonus>, SessionMode> &unlockedBonusProvider;
void invalidateUnlockedBonuses(ProviderContainer &container);

} // namespace tolva
