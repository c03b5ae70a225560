#pragma once

// The learning stack: a short proposal of cards to learn, made of the cards already chosen and,
// to fill it, cards the learner has never seen from the learner's level upwards; and the list
// of cards handed to the learning path or to a lesson.

#include "core/state/provider_container.h"
#include "features/learning/learning_repository.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace tolva {

class LearningStack : public AsyncNotifier<std::vector<LearningCard>> {
public:
    QCoro::Task<std::vector<LearningCard>> build() override;

    // Five cards more. Returns true.
    QCoro::Task<bool> moreCards();
    // Ticks or unticks a card that is not learnt: ticked cards are marked to learn, unticked
    // ones excluded. A card learnt since the stack was read keeps its state and its tick.
    QCoro::Task<void> toggleCard(LearningCard card);
    // Stores the level, then reloads from five cards.
    QCoro::Task<bool> changeLevel(int level);
    // Reloads from five cards; only the latest of overlapping reloads is shown. True when the
    // load failed or offered at least one card never seen.
    QCoro::Task<bool> reloadForNewDeck();

    int size() const { return _size; }
    int generation() const { return _generation; }

private:
    // Replaces the state with a copy of the list (so that watchers rebuild), the card's tick set.
    void setSelected(qint64 cardId, bool selected);

    int _size = 5;
    int _generation = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
extern const AsyncNotifierProvider<LearningStack> learningStackProvider;

// A list that every set announces (cards have no equality of their own).
struct SessionCardList {
    std::vector<LearningCard> cards;
};

// The cards chosen for the learning path or for a lesson; its users set it directly.
class SessionCards : public Notifier<SessionCardList> {
public:
    SessionCardList build() override { return {}; }
    void set(std::vector<LearningCard> cards) { setState(SessionCardList{std::move(cards)}); }
    const std::vector<LearningCard> &cards() const { return state().cards; }
};
extern const NotifierProvider<SessionCards> sessionCardsProvider;

} // namespace tolva
