#pragma once

// The learning feature's access to the open course database: the card lists sessions and the
// learning stack start from, the counters, the per-level overview, and every change of a
// card's learning state. It is the only writer of scheduler data into card_stat.
//
//   auto repo = container.read(learningRepositoryProvider);
//   auto due = co_await repo->getCardsToReview(50, ReviewClock::thresholdSeconds());
//   due[0].stat->thinkingDuration = 4.2;
//   co_await repo->answerCard(due[0], 3); // schedules and saves; due[0].stat is updated
//
// The repository must outlive the tasks it returns (the provider keeps it alive while the
// course database is current).
//
// card_stat.tState: -1000 not chosen (the row only carries a favourite or a bonus unlock),
// -11 to learn, -50 excluded by the learner, 0 under review after a failed answer, 1 under
// review after a pass, 2 learnt (older data, and the default of a card without a row).

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"
#include "features/learning/card_query.h"
#include "features/learning/srs.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// A card as the learning screens use it. Copies share the scheduler record (`stat`, never
// null; the default record for a card without a usable card_stat row): answering through one
// copy updates every copy, so a card answered "again" comes back with its new state.
struct LearningCard {
    CardRow card;
    std::optional<bool> hasStat; // unknown: decided by card.cardStatId
    SrsCardPtr stat = std::make_shared<SrsCard>(SrsCard::defaultRecord());
    bool favourite = false;
    bool selected = true; // toggled by the learning stack

    static LearningCard fromQuery(const CardWithStat &q);
    // Whether the card had a card_stat row when it was read.
    bool hasStatRow() const { return hasStat ? *hasStat : card.cardStatId.has_value(); }
};

// One entry of the level overview.
struct LevelCard {
    int level = 0;
    QString name;
    QString description;
    int learnt = 0;
    int total = 0;
    QStringList samples; // up to 7 card texts

    bool operator==(const LevelCard &) const = default;
};

namespace tstate {
inline constexpr qint64 notChosen = -1000;
inline constexpr qint64 toLearn = -11;
inline constexpr qint64 noLearn = -50;
inline constexpr qint64 failed = 0;
inline constexpr qint64 passed = 1;
inline constexpr qint64 learnt = 2;
} // namespace tstate

// What a state change does to a card that is learnt (tState >= 0) by the time it is written.
enum class IfLearnt { change, leave };

class LearningRepository {
public:
    // `srs` defaults to the application clock and the process-wide random generator.
    LearningRepository(AppDatabasePtr db, bool hasSpecialization, Srs srs = Srs());

    const AppDatabasePtr &database() const { return _db; }
    const Srs &srs() const { return _srs; }
    bool hasSpecialization() const { return _hasSpecialization; }

    // Card lists.
    QCoro::Task<std::vector<LearningCard>> getCardsToLearn(int limit);
    QCoro::Task<std::vector<LearningCard>> getCardsToReview(int limit, double thresholdSeconds);
    QCoro::Task<std::vector<LearningCard>> getVirginCards(int limit, int level, std::optional<QString> objective);
    QCoro::Task<std::vector<LearningCard>> getFavouriteCards(int limit);
    QCoro::Task<std::vector<LearningCard>> getLearntCards(int limit);
    QCoro::Task<std::vector<LearningCard>> getCardsNoLearn();
    QCoro::Task<std::optional<LearningCard>> findCard(qint64 id);

    // Counters.
    QCoro::Task<int> countCardsToReview(double thresholdSeconds);
    QCoro::Task<int> countCardsToLearn();

    // Levels with more than one card, in the order of their categories.
    QCoro::Task<std::vector<LevelCard>> levelCards(int level, std::optional<QString> objective);

    // Writes. Each saves and announces card_stat and card; `card.stat` (shared by every copy)
    // is changed only once the save succeeded, so a failed write can be sent again as it was.
    QCoro::Task<void> answerCard(LearningCard card, int answer);
    // The same in one visit to the worker that first runs `follow` there, which answers the id
    // the verdict goes to (the card moved by an exchange); answers that id.
    using CardFollower = std::function<qint64(StatementExecutor &, qint64 id)>;
    QCoro::Task<qint64> answerCard(LearningCard card, int answer, CardFollower follow);
    QCoro::Task<void> saveCardStat(qint64 cardId, SrsCardPtr stat, std::optional<bool> favourite = std::nullopt);
    // The state changes below read the card's current row in their transaction and change only
    // the state (and an unset first-view time), or the favourite flag: a copy read earlier never
    // puts back older columns. `card.stat` then holds the current record. A card missing from
    // the database is left alone.
    QCoro::Task<void> markCardToLearn(LearningCard card, IfLearnt ifLearnt = IfLearnt::change);
    QCoro::Task<void> markCardNoLearn(LearningCard card, IfLearnt ifLearnt = IfLearnt::change);
    QCoro::Task<void> markCardVirgin(LearningCard card);
    // Not chosen -> to learn -> excluded -> not chosen; a learnt card is left as it is. Decides
    // the step from the card as it was read, but leaves a card that is learnt by now. Returns
    // the resulting state.
    QCoro::Task<qint64> cycleCardState(LearningCard card);
    QCoro::Task<void> setFavourite(LearningCard card, bool favourite);
    // All or nothing: marks each card that is not learnt to learn (or back to not chosen).
    QCoro::Task<void> setCardsLearnState(std::vector<qint64> ids, bool toLearn);
    // After the learner made a card: marks it to learn unless it already has a state.
    QCoro::Task<void> createToLearnStat(qint64 cardId);

private:
    class Target;
    // Edits the current record of a card (`hasRow`: it has a card_stat row); false: nothing to write.
    using StatChange = std::function<bool(SrsCard &record, bool hasRow)>;
    struct ChangedStat {
        SrsCard record; // as saved, or as found when nothing was written
        bool written = false;
    };

    const CardQuery &cardQuery();
    QCoro::Task<std::vector<LearningCard>> list(CardQuerySpec spec);
    QCoro::Task<std::optional<LearningCard>> findCardOn(Target target, qint64 id);
    QCoro::Task<void> saveOn(Target target, qint64 cardId, SrsCardPtr stat, std::optional<bool> favourite);
    QCoro::Task<std::optional<ChangedStat>> changeStatOn(Target target, qint64 cardId, StatChange change, std::optional<bool> favourite);
    QCoro::Task<std::optional<ChangedStat>> changeStat(LearningCard card, StatChange change, std::optional<bool> favourite);
    StatChange stateChange(qint64 state, bool stampFirstView, IfLearnt ifLearnt) const;
    QCoro::Task<void> setCardsLearnStateIn(Transaction &tx, std::vector<qint64> ids, bool toLearn, std::shared_ptr<int> saves);
    QCoro::Task<int> count(QString sql, SqlArgs args);
    void announceSaved(int saves = 1);

    AppDatabasePtr _db;
    bool _hasSpecialization;
    Srs _srs;
    std::optional<CardQuery> _cardQuery;
};

using LearningRepositoryPtr = std::shared_ptr<LearningRepository>;

// The repository of the current course database; rebuilt after a course switch or when the
// course's specialisation changes.
extern const Provider<LearningRepositoryPtr> learningRepositoryProvider;

} // namespace tolva
