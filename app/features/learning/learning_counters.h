#pragma once

// The small shared state of the learning feature that other screens read: cards to learn and
// to review, the reverse-learning and transcription switches, and a revision counter of
// card_stat. The end of a session's figures are in features/learning_screens/session_end_stats.h.

#include "core/state/provider_container.h"
#include "features/settings/settings_provider.h"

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

struct ReverseLearning {
    bool enabled = false;
    int fromLevel = -1; // -1: not set
    bool operator==(const ReverseLearning &) const = default;
};
extern const FutureProvider<ReverseLearning> reverseLearningProvider;

// Show the transcription of card texts: only for languages that have one; on while the switch
// is still loading.
extern const Provider<bool> showTranscriptProvider;
bool languageHasTranscript(const QString &languageCode);

// 1, 2, 3, ... one value per change notice of card_stat.
extern const StreamProvider<int> cardStatRevisionProvider;

} // namespace tolva
