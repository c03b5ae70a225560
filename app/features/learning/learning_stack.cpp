/*
 * Loads the learning stack and applies the learner's ticks. loadStack takes the cards already
 * chosen to learn and fills the rest with never-seen cards for the stored level and objective.
 * LearningStack keeps how many cards it shows and reloads the whole list for more cards or for a
 * new level. Each coroutine copies a weak pointer to _alive before awaiting and drops its result
 * once the notifier is gone; overlapping reloads are told apart by _generation.
 */
#include "features/learning/learning_stack.h"

#include "features/course_database/settings_repository.h"

namespace tolva {

namespace {
QCoro::Task<std::vector<LearningCard>> loadStack(LearningRepositoryPtr repo, SettingsRepositoryPtr settings, int size)
{
    std::vector<LearningCard> cards = co_await repo->getCardsToLearn(size);
    // Settings are read only when the chosen cards do not fill the stack: with a size of 5 and 3
    // chosen cards, 2 never-seen cards are asked for.
    if (int(cards.size()) >= size)
        co_return cards;
    const int level = co_await settings->level();
    const QString objective = co_await settings->learningObjective();
    std::vector<LearningCard> virgin = co_await repo->getVirginCards(size - int(cards.size()), level, objective);
    for (auto &c : virgin)
        cards.push_back(std::move(c));
    co_return cards;
}
} // namespace

QCoro::Task<std::vector<LearningCard>> LearningStack::build()
{
    co_return co_await loadStack(ref().watch(learningRepositoryProvider), ref().watch(settingsRepositoryProvider), _size);
}

QCoro::Task<bool> LearningStack::moreCards()
{
    const std::weak_ptr<int> alive = _alive;
    // The whole stack is read again at the larger size rather than appended to, so chosen cards
    // keep their place first.
    _size += 5;
    std::vector<LearningCard> cards = co_await loadStack(ref().read(learningRepositoryProvider), ref().read(settingsRepositoryProvider), _size);
    if (!alive.expired())
        setData(std::move(cards));
    co_return true;
}

QCoro::Task<void> LearningStack::toggleCard(LearningCard card)
{
    // A learnt card cannot be ticked; a card without a row counts as not learnt.
    if (card.hasStatRow() && card.stat->tState >= 0)
        co_return;
    const std::weak_ptr<int> alive = _alive;
    const LearningRepositoryPtr repo = ref().read(learningRepositoryProvider);
    const bool selected = !card.selected;
    // The tick shows at once, before the write completes.
    setSelected(card.card.id, selected);
    card.selected = selected;
    // Decided on the card's current row: one learnt since the stack was read is left as it is.
    auto marking = selected ? repo->markCardToLearn(card, IfLearnt::leave) : repo->markCardNoLearn(card, IfLearnt::leave);
    co_await std::move(marking);
    // The shared record now holds the current row.
    if (card.stat->tState >= 0 && !alive.expired())
        setSelected(card.card.id, !selected);
}

void LearningStack::setSelected(qint64 cardId, bool selected)
{
    std::vector<LearningCard> cards;
    // With no loaded value, the state becomes an empty list.
    if (const auto *current = state().valueOrNull())
        cards = *current;
    for (auto &c : cards) {
        if (c.card.id == cardId)
            c.selected = selected;
    }
    setData(std::move(cards));
}

QCoro::Task<bool> LearningStack::changeLevel(int level)
{
    const std::weak_ptr<int> alive = _alive;
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    co_await settings->setLevel(level);
    if (alive.expired())
        co_return true;
    co_return co_await reloadForNewDeck();
}

QCoro::Task<bool> LearningStack::reloadForNewDeck()
{
    const std::weak_ptr<int> alive = _alive;
    // Each reload takes a new number. If reloads 1 and 2 overlap and 1 finishes last, 1 differs
    // from _generation and its cards are dropped.
    const int generation = ++_generation;
    _size = 5;
    std::optional<std::vector<LearningCard>> cards;
    std::exception_ptr error;
    try {
        cards = co_await loadStack(ref().read(learningRepositoryProvider), ref().read(settingsRepositoryProvider), _size);
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.expired() || generation != _generation)
        co_return true;
    // A failed load becomes the error state, and the call still returns true.
    if (!cards) {
        setState(AsyncValue<std::vector<LearningCard>>::error(error));
        co_return true;
    }
    bool offersNew = false;
    // True as soon as one card has no card_stat row, that is, a card never seen.
    for (const auto &c : *cards)
        offersNew = offersNew || !c.hasStatRow();
    setData(std::move(*cards));
    co_return offersNew;
}

const AsyncNotifierProvider<LearningStack> learningStackProvider(QStringLiteral("learningStackProvider"));

const NotifierProvider<SessionCards> sessionCardsProvider(QStringLiteral("sessionCardsProvider"));

} // namespace tolva
