#pragma once

// The state holder behind the learning screens: one session at a time, in one of five modes.
// Scheduler sessions (learnNewCards, review) send each verdict through the scheduler and save
// it; the last answer runs the end-of-session work once (statistics, quota, last review date,
// counters, then reminders, synchronisation and Game Center without waiting). Step sessions
// (memorize, write, listenRepeat) only move through their list.
//
//   auto &session = container.readNotifier(learningSessionProvider); // keep it watched
//   co_await session.start(SessionMode::review);
//   session.flip();
//   co_await session.answer(3);
//
// The provider is dropped when nothing watches it any more (the screen closed): an answer
// whose save is still running then leaves the state alone, but the end-of-session work runs.
// An answer sent while the previous one is still being saved (a double tap) does nothing and
// completes at once; the verdict being saved is the one that counts.

#include "core/state/provider_container.h"
#include "features/learning/learning_repository.h"
#include "features/learning_screens/session_mode.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tolva {

struct LearningSessionState {
    std::optional<SessionMode> mode;     // none before the first start
    std::optional<LearningCard> current; // the card shown
    bool flipped = false;                // the answer side is shown
    int successCount = 0;                // answers other than "again"
    bool done = false;                   // no card is left
    int remaining = 0;                   // cards still to show, retries included
    std::optional<int> reviewTotal;      // review mode: cards due when the session started
    int answered = 0;
    int failed = 0;                      // answers "again"

    // The review counter of the header: cards left, capped by what the session may still take.
    QString reviewHeaderLabel(int cap) const;
};

// The card order of a scheduler session: cards answered "again" come back after the pass in
// which they failed, the card failed last first.
class SessionQueue {
public:
    explicit SessionQueue(std::vector<LearningCard> cards)
        : cards(std::move(cards))
    {
    }
    const LearningCard *current() const { return index < cards.size() ? &cards[index] : nullptr; }
    void advanceCard(bool again);
    bool isDone() const { return index >= cards.size() && retries.empty(); }
    int remaining() const { return int(cards.size() - std::min(index, cards.size()) + retries.size()); }

    std::vector<LearningCard> cards;
    std::vector<LearningCard> retries; // answered "again" since the last refill, in answer order
    size_t index = 0;
};

class LearningSession : public Notifier<LearningSessionState> {
public:
    using Random = std::mt19937_64;

    LearningSession();
    ~LearningSession() override;
    LearningSessionState build() override { return {}; }

    // Starts a session over `cards`, or over the mode's own cards when none are given (review:
    // the review batch of due cards; other modes: ten cards to learn).
    QCoro::Task<void> start(SessionMode mode, std::optional<std::vector<LearningCard>> cards = std::nullopt);
    void flip();
    // A verdict in a scheduler session: 1 again, 2 difficult, 3 good, 4 perfect. Fails, with
    // nothing moved and the card's record as it was, when the save fails: the screen may send
    // it again. Ignored while the previous verdict is being saved. A failure of the
    // end-of-session work is logged and does not fail the answer, which is saved.
    QCoro::Task<void> answer(int answer);
    // Moves a step session on; `again` puts the card back at the end.
    void answerPractice(bool again = false);

private:
    struct Run;
    std::shared_ptr<Run> _run; // scheduler session
    std::optional<std::vector<LearningCard>> _practice; // step session
    Random _random;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Dropped when nothing watches it.
extern const NotifierProvider<LearningSession> learningSessionProvider;

// `count`, or `cap` followed by "+" when count is above it.
QString limitedReviewCountLabel(int count, int cap);
// A copy of `cards`, shuffled unless the mode is listenRepeat.
std::vector<LearningCard> orderForStep(SessionMode mode, std::vector<LearningCard> cards, LearningSession::Random &random);
// A finished session counts as a lesson: a scheduler mode with at least one card.
bool endsLesson(SessionMode mode, int count);

} // namespace tolva
