/*
 * Mirrors the learner's transcript switch from showTranscriptProvider into the showTranscript
 * property; without a container it stays true and never changes.
 */
#include "features/cards_screens/card_transcript_model.h"

#include "features/learning/learning_counters.h"

namespace tolva {

CardTranscriptModel::CardTranscriptModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(showTranscriptProvider, [this](bool v) {
        if (std::exchange(_show, v) != v)
            emit showTranscriptChanged();
    });
}

} // namespace tolva
