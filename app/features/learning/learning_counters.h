#pragma once

// The small shared state of the learning feature that other screens read: cards to learn and
// to review, the end-of-session figures, the reverse-learning and transcription switches, a
// revision counter of card_stat, and the bonus a finished session unlocked.

#include "core/state/provider_container.h"
#include "features/learning/session_mode.h"
#include "features/progress/bonus_repository.h"

#include <QString>

#include <optional>

namespace tolva {

struct LearningCounts {
    int toLearn = 0;
    int toReview = 0;
    bool operator==(const LearningCounts &) const = default;
};
// Recomputes after every write to card_stat or card.
extern const FutureProvider<LearningCounts> learningCountsProvider;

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

struct ReverseLearning {
    bool enabled = false;
    int fromLevel = -1; // -1: not set
    bool operator==(const ReverseLearning &) const = default;
};
extern const FutureProvider<ReverseLearning> reverseLearningProvider;

// On unless the variable transcriptionEnabled is "false".
extern const FutureProvider<bool> transcriptionEnabledProvider;
// Show the transcription of card texts: only for languages that have one; on while the switch
// is still loading.
extern const Provider<bool> showTranscriptProvider;
bool languageHasTranscript(const QString &languageCode);

// 1, 2, 3, ... one value per change notice of card_stat.
extern const StreamProvider<int> cardStatRevisionProvider;

// The bonus unlocked by the session of that mode that just finished; a session start
// invalidates every member so that it is computed after the session's answers.
extern const FutureFamily<std::optional<UnlockedBonus>, SessionMode> &unlockedBonusProvider;
void invalidateUnlockedBonuses(ProviderContainer &container);

} // namespace tolva
