/*
 * Starts a detached coroutine that collects the cards due for review and the cards to learn from
 * the learning repository. It then hands their card rows to the audio controller to prefetch.
 */
#include "features/learning_screens/sound_prefetch.h"

#include "core/async.h"
#include "features/cards/review_clock.h"
#include "features/audio/audio_providers.h"
#include "features/learning/learning_repository.h"

namespace tolva {

namespace {
QCoro::Task<void> prefetchFrom(LearningRepositoryPtr repository, AudioControllerPtr controller)
{
    // The reviews are added first, so their sounds come first in the list given to prefetch.
    const std::vector<LearningCard> reviews = co_await repository->getCardsToReview(100, ReviewClock::thresholdSeconds());
    const std::vector<LearningCard> toLearn = co_await repository->getCardsToLearn(100);
    std::vector<CardRow> cards;
    cards.reserve(reviews.size() + toLearn.size());
    for (const auto &c : reviews)
        cards.push_back(c.card);
    for (const auto &c : toLearn)
        cards.push_back(c.card);
    co_await controller->prefetch(std::move(cards));
}
} // namespace

void prefetchStudySounds(ProviderContainer &container)
{
    // A failure while reading the providers is reported, not thrown to the caller. Errors inside
    // the started coroutine are not caught here.
    try {
        LearningRepositoryPtr repository = container.read(learningRepositoryProvider);
        AudioControllerPtr controller = container.read(audioControllerProvider);
        startDetached(prefetchFrom(std::move(repository), std::move(controller)));
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}

} // namespace tolva
