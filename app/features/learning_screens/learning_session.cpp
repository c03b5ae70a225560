#include "features/learning_screens/learning_session.h"

#include "core/async.h"
#include "features/cards/review_clock.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/writes_in_flight.h"
#include "features/game_center/game_center_reporter.h"
#include "features/learning_screens/review_quota.h"
#include "features/learning_screens/session_end_stats.h"
#include "features/notifications/notifications.h"
#include "features/progress/stats_repository.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_controller.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tolva {

namespace {
constexpr int kCardsToLearn = 10;
constexpr double kMaxThinkingSeconds = 60.0;

// Raised while it lives, also when the coroutine that holds it is dropped.
class SavingFlag {
public:
    explicit SavingFlag(bool &flag)
        : _flag(flag)
    {
        _flag = true;
    }
    ~SavingFlag() { _flag = false; }
    SavingFlag(const SavingFlag &) = delete;
    SavingFlag &operator=(const SavingFlag &) = delete;

private:
    bool &_flag;
};

bool droppedFromWriting(const std::optional<QString> &type)
{
    static const QStringList types = {QStringLiteral("PRONGUIDE"), QStringLiteral("PRONPAIR"),    QStringLiteral("PRONSTRESS"),
                                      QStringLiteral("PRONINTON"), QStringLiteral("PRONSPELL"),   QStringLiteral("PRONCONTRAC"),
                                      QStringLiteral("PRONWORDCON"), QStringLiteral("LONG_CONJUGATION")};
    return type && types.contains(*type);
}

QCoro::Task<void> reportToGameCenter(std::shared_ptr<GameCenterReporter> reporter, GameCenterSession session,
                                     GameCenterStatsLoader loadStats, int count)
{
    co_await reporter->reportSession(session, std::move(loadStats), count);
}

QCoro::Task<void> refreshNotifications(QPointer<ProviderContainer> container)
{
    if (!container)
        co_return;
    co_await container->readNotifier(notificationsProvider).refresh();
}

// The statistics of a finished scheduler session in one job and, after a review, the quota
// mark: both are sent at once, in one hand-off, and the quota is marked however the statistics
// end (the answers are saved).
QCoro::Task<void> writeSessionStatistics(QPointer<ProviderContainer> container, StatsRepositoryPtr stats, SessionMode mode,
                                         int successCount, double thinkingSum)
{
    const bool reviewed = mode == SessionMode::review && successCount > 0;
    auto recording = stats->recordSessionEnd(reviewed ? std::optional<int>(successCount) : std::nullopt, thinkingSum);
    std::optional<QCoro::Task<void>> marking;
    if (reviewed && container)
        marking.emplace(container->readNotifier(reviewQuotaUsedProvider).markUsed());
    std::exception_ptr failure;
    try {
        co_await std::move(recording);
    } catch (...) {
        failure = std::current_exception();
    }
    if (marking)
        co_await std::move(*marking);
    if (failure)
        std::rethrow_exception(failure);
}

// Runs once, on the answer that empties the queue. A failure of the statistics is logged here
// and not passed on: the answer that ended the session is saved, and the counters, reminders
// and synchronisation must still follow it.
QCoro::Task<void> runEndOfSession(QPointer<ProviderContainer> container, std::weak_ptr<int> alive, SessionMode mode, int successCount,
                                  double thinkingSum)
{
    if (!container)
        co_return;
    const StatsRepositoryPtr stats = container->read(statsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await writeSessionStatistics(container, stats, mode, successCount, thinkingSum);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(QStringLiteral("learning"), QStringLiteral("Fin de session : statistiques non enregistrées"), failure);
    if (!container)
        co_return;
    // The counters follow the notices of the tables written above; the batch is asked again.
    if (!alive.expired())
        container->invalidate(reviewBatchProvider);
    auto refreshing = refreshNotifications(container);
    startDetached(std::move(refreshing));
    startDetached(container->readNotifier(syncControllerProvider).syncInBackground());
    const GameCenterSession session = mode == SessionMode::review ? GameCenterSession::review : GameCenterSession::learning;
    GameCenterStatsLoader loader = [stats, session] { return stats->gameCenterStats(session); };
    auto reporting = reportToGameCenter(container->read(gameCenterReporterProvider), session, std::move(loader), successCount);
    startDetached(std::move(reporting));
}
} // namespace

// One scheduler session: its queue and what its answers add up. Shared with the answers in
// flight, so that a new start or a closed screen never touches them.
struct LearningSession::Run {
    explicit Run(SessionMode mode, std::vector<LearningCard> cards, std::optional<int> reviewTotal)
        : mode(mode)
        , queue(std::move(cards))
        , reviewTotal(reviewTotal)
        , shownAtMs(Clock::instance().nowMs())
    {
    }
    SessionMode mode;
    SessionQueue queue;
    std::optional<int> reviewTotal;
    qint64 shownAtMs;
    double thinkingSum = 0;
    int successCount = 0;
    int answered = 0;
    int failed = 0;
    bool ended = false;
    bool saving = false; // an answer is being saved
    // Where the session's cards came from: its answers are saved there.
    LearningRepositoryPtr repo;
    // Own cards an exchange moves while the session runs are followed (see own_card_move.h).
    AppDatabasePtr db;
    qint64 movesSeen = 0;

    void followMoves(const CardMoves &moves)
    {
        movesSeen = std::max(movesSeen, moves.last);
        for (auto *list : {&queue.cards, &queue.retries}) {
            for (LearningCard &c : *list) {
                const qint64 id = moves.follow(c.card.id);
                if (id == c.card.id)
                    continue;
                c.card.id = id;
                if (c.card.cardStatId)
                    c.card.cardStatId = id;
            }
        }
    }

    LearningSessionState state() const
    {
        LearningSessionState s;
        s.mode = mode;
        if (const LearningCard *c = queue.current())
            s.current = *c;
        s.successCount = successCount;
        s.done = queue.isDone();
        s.remaining = queue.remaining();
        s.reviewTotal = reviewTotal;
        s.answered = answered;
        s.failed = failed;
        return s;
    }
};

QString LearningSessionState::reviewHeaderLabel(int cap) const
{
    const int count = reviewTotal ? std::max(0, *reviewTotal - answered) : remaining;
    return limitedReviewCountLabel(count, std::max(0, cap - answered));
}

void SessionQueue::advanceCard(bool again)
{
    if (!current())
        return;
    if (again)
        retries.push_back(cards[index]);
    ++index;
    if (index >= cards.size() && !retries.empty()) {
        cards.insert(cards.end(), retries.rbegin(), retries.rend());
        retries.clear();
    }
}

LearningSession::LearningSession()
    : _random(std::random_device{}())
{
}

LearningSession::~LearningSession() = default;

QCoro::Task<void> LearningSession::start(SessionMode mode, std::optional<std::vector<LearningCard>> cards)
{
    const std::weak_ptr<int> alive = _alive;
    const QPointer<ProviderContainer> container = &ref().container();
    invalidateUnlockedBonuses(*container);
    const LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    // Before the cards are read: a move made after this point is followed.
    const AppDatabasePtr db = repo->database();
    const qint64 movesSeen = db ? co_await lastCardMove(*db) : 0;
    if (alive.expired())
        co_return;
    std::vector<LearningCard> list;
    if (cards) {
        list = std::move(*cards);
    } else if (mode == SessionMode::review) {
        const int batch = co_await container->readFuture(reviewBatchProvider);
        list = co_await repo->getCardsToReview(batch, ReviewClock::thresholdSeconds());
    } else {
        list = co_await repo->getCardsToLearn(kCardsToLearn);
    }
    if (alive.expired())
        co_return;
    list = orderForStep(mode, std::move(list), _random);

    if (!isSchedulerMode(mode)) {
        if (mode == SessionMode::write)
            std::erase_if(list, [](const LearningCard &c) { return droppedFromWriting(c.card.typeCard); });
        _run.reset();
        LearningSessionState s;
        s.mode = mode;
        if (!list.empty())
            s.current = list.front();
        s.done = list.empty();
        s.remaining = int(list.size());
        _practice = std::move(list);
        setState(std::move(s));
        co_return;
    }

    std::optional<int> reviewTotal;
    if (mode == SessionMode::review) {
        reviewTotal = co_await repo->countCardsToReview(ReviewClock::thresholdSeconds());
        if (alive.expired())
            co_return;
    }
    _practice.reset();
    _run = std::make_shared<Run>(mode, std::move(list), reviewTotal);
    _run->repo = repo;
    _run->db = db;
    _run->movesSeen = movesSeen;
    setState(_run->state());
}

void LearningSession::flip()
{
    LearningSessionState s = state();
    if (!s.current)
        return;
    s.flipped = !s.flipped;
    setState(std::move(s));
}

QCoro::Task<void> LearningSession::answer(int answer)
{
    const std::shared_ptr<Run> run = _run;
    // A second press while the verdict is saved (a double tap) is dropped.
    if (!run || !run->queue.current() || run->saving)
        co_return;
    const std::weak_ptr<int> alive = _alive;
    const QPointer<ProviderContainer> container = &ref().container();
    // The exit waits for the save and for the session end that it may bring.
    const WritesInFlight::Token writing = container->read(writesInFlightProvider)->begin();
    const bool again = answer == 1;
    LearningCard card = *run->queue.current();
    const qint64 nowMs = Clock::instance().nowMs();
    const double thinking = std::clamp(double(nowMs - run->shownAtMs) / 1000.0, 0.0, kMaxThinkingSeconds);
    const double thinkingBefore = std::exchange(card.stat->thinkingDuration, thinking);

    // A failed save leaves the card, its record and every counter as they were.
    std::exception_ptr failure;
    {
        const SavingFlag flag(run->saving);
        try {
            // An exchange may have moved the card: the answer goes to the moved card. The moves
            // are read in the answer's own visit to the worker.
            auto moves = std::make_shared<CardMoves>();
            LearningRepository::CardFollower follow;
            if (run->db) {
                follow = [moves, seen = run->movesSeen](StatementExecutor &ex, qint64 id) {
                    *moves = cardMovesAfterOn(ex, seen);
                    return moves->follow(id);
                };
            }
            co_await run->repo->answerCard(card, answer, std::move(follow));
            if (run->db)
                run->followMoves(*moves);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        card.stat->thinkingDuration = thinkingBefore;
        std::rethrow_exception(failure);
    }

    run->thinkingSum += thinking;
    run->queue.advanceCard(again);
    run->shownAtMs = Clock::instance().nowMs();
    if (!again)
        ++run->successCount;
    ++run->answered;
    if (again)
        ++run->failed;
    // The end's statistics are queued before the end is shown: whatever follows it (a close, the
    // exit) reaches the database after them.
    std::optional<QCoro::Task<void>> ending;
    if (run->queue.isDone() && !run->ended) {
        run->ended = true;
        ending.emplace(runEndOfSession(container, alive, run->mode, run->successCount, run->thinkingSum));
    }
    const bool current = !alive.expired() && _run == run;
    if (current)
        setState(run->state());
    if (ending)
        co_await std::move(*ending);
}

void LearningSession::answerPractice(bool again)
{
    if (!_practice || _practice->empty())
        return;
    LearningSessionState s = state();
    LearningCard first = _practice->front();
    _practice->erase(_practice->begin());
    if (again)
        _practice->push_back(std::move(first));
    s.current = _practice->empty() ? std::nullopt : std::optional<LearningCard>(_practice->front());
    s.flipped = false;
    if (!again)
        ++s.successCount;
    s.done = _practice->empty();
    s.remaining = int(_practice->size());
    ++s.answered;
    if (again)
        ++s.failed;
    s.reviewTotal.reset();
    setState(std::move(s));
}

const NotifierProvider<LearningSession> learningSessionProvider(
    QStringLiteral("learningSessionProvider"), [] { return std::make_unique<LearningSession>(); }, true);

QString limitedReviewCountLabel(int count, int cap)
{
    return count > cap ? QString::number(cap) + QLatin1Char('+') : QString::number(count);
}

std::vector<LearningCard> orderForStep(SessionMode mode, std::vector<LearningCard> cards, LearningSession::Random &random)
{
    if (mode != SessionMode::listenRepeat)
        std::shuffle(cards.begin(), cards.end(), random);
    return cards;
}

bool endsLesson(SessionMode mode, int count)
{
    return isSchedulerMode(mode) && count > 0;
}

} // namespace tolva
