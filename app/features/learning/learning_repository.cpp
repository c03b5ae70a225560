/*
 * Reads the learning lists of a course and writes the scheduler records of its cards. Lists are
 * described with `listSpec`, run by a lazily built `CardQuery`, and turned into `LearningCard`s,
 * which always carry a record. Writes go through `writeCardStat` inside one atomic job, either on
 * the database or inside a transaction, chosen by `Target`. State changes read the card, apply a
 * `StatChange` closure and save only when it accepts. `announceSaved` then posts one notice for
 * card_stat and card, which makes watching providers recompute.
 */
#include "features/learning/learning_repository.h"

#include "features/product/current_course.h"
#include "features/cards/level_correction.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/utils/html_text.h"

namespace tolva {

namespace {

// The two tables posted by `announceSaved`.
const QString kCardStatTable = QStringLiteral("card_stat");
const QString kCardTable = QStringLiteral("card");

// A list of the repository; `where` and `orderBy` are texts of this file only.
CardQuerySpec listSpec(StatPresence presence, std::vector<CardFilter> filters, QString where, std::optional<QString> orderBy,
                       std::optional<qint64> limit, SqlArgs args = {})
{
    // Offset and level correction stay unset here; callers that need them set them on the returned
    // spec.
    CardQuerySpec spec;
    spec.presence = presence;
    spec.filters = std::move(filters);
    spec.where = std::move(where);
    spec.orderBy = std::move(orderBy);
    spec.limit = limit;
    spec.args = std::move(args);
    return spec;
}

QString excludePagesSql()
{
    return cardFilterSql(CardFilter::excludePages);
}

const Provider<bool> courseHasSpecializationProvider(QStringLiteral("courseHasSpecializationProvider"), [](Ref &ref) {
    // True for any course whose specialization text is not empty.
    return !ref.watch(courseProvider).specialization.isEmpty();
});

} // namespace

// Where the statements of one operation go: the database, or the transaction that holds the
// worker (sending to the database from inside a transaction would wait for its commit).
class LearningRepository::Target {
public:
    // Each constructor sets exactly one pointer, and every method below picks the transaction when
    // it is set.
    explicit Target(AppDatabase &db)
        : _db(&db)
    {
    }
    explicit Target(Transaction &tx)
        : _tx(&tx)
    {
    }
    QCoro::Task<SqlRows> select(QString sql, SqlArgs args) const
    {
        return _tx ? _tx->customSelect(std::move(sql), std::move(args)) : _db->customSelect(std::move(sql), std::move(args));
    }
    QCoro::Task<ExecResult> exec(QString sql, SqlArgs args) const
    {
        return _tx ? _tx->customStatement(std::move(sql), std::move(args)) : _db->customStatement(std::move(sql), std::move(args));
    }
    template <class T>
    QCoro::Task<T> atomically(std::function<T(StatementExecutor &)> body) const
    {
        return _tx ? _tx->atomically<T>(std::move(body)) : _db->atomically<T>(std::move(body));
    }
    QCoro::Task<std::vector<CardWithStat>> query(const CardQuery &q, CardQuerySpec spec) const
    {
        return _tx ? CardQuery::run(*_tx, std::move(spec)) : q.run(std::move(spec));
    }

private:
    AppDatabase *_db = nullptr;
    Transaction *_tx = nullptr;
};

// A card without a usable record gets the default one, so `stat` is never null for callers. Every
// card starts selected.
LearningCard LearningCard::fromQuery(const CardWithStat &q)
{
    LearningCard c;
    c.card = q.card;
    c.hasStat = q.hasStat;
    c.stat = q.stat ? q.stat : std::make_shared<SrsCard>(SrsCard::defaultRecord());
    c.favourite = q.favourite;
    c.selected = true;
    return c;
}

LearningRepository::LearningRepository(AppDatabasePtr db, bool hasSpecialization, Srs srs)
    : _db(std::move(db))
    , _hasSpecialization(hasSpecialization)
    , _srs(std::move(srs))
{
    // A repository is never built without a database; the failure surfaces through whatever builds
    // it, such as the provider.
    if (!_db)
        throw StateError(QStringLiteral("LearningRepository sans base de données ouverte"));
}

const CardQuery &LearningRepository::cardQuery()
{
    // Built on first use and reused afterwards, over the same database handle.
    if (!_cardQuery)
        _cardQuery.emplace(_db);
    return *_cardQuery;
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::list(CardQuerySpec spec)
{
    const std::vector<CardWithStat> rows = co_await cardQuery().run(std::move(spec));
    std::vector<LearningCard> out;
    out.reserve(rows.size());
    for (const CardWithStat &row : rows)
        out.push_back(LearningCard::fromQuery(row));
    co_return out;
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::getCardsToLearn(int limit)
{
    // Uses the same state condition as `countCardsToLearn`, so the list and the count agree; the
    // most recently first-viewed cards come first.
    CardQuerySpec spec = listSpec(StatPresence::present, {CardFilter::excludePages}, QStringLiteral("card_stat.tState = -11"),
        QStringLiteral("card_stat.firstViewTime DESC, card.level ASC"), limit);
    // An explicit zero offset adds " OFFSET ?" bound to 0 after the limit.
    spec.offset = 0;
    return list(std::move(spec));
}

// Past this many due cards, walking the cards by level fills a batch sooner than sorting the due.
constexpr qint64 kDueCardsForLevelWalk = 6000;

QCoro::Task<std::vector<LearningCard>> LearningRepository::getCardsToReview(int limit, double thresholdSeconds)
{
    // Two plans give these rows: from the index of due cards, sorting them all by level (cheap
    // while few are due), or walking the cards by level until the batch is full (cheap when many
    // are, as after a long absence). Counting the due cards up to a bound picks the plan.
    auto db = _db;
    // The inner LIMIT stops counting at the bound, so the probe costs at most that many rows.
    // Example: 5999 due cards keep the index plan, and 6000 or more switch to the level walk.
    const SqlRows dueRows = co_await db->customSelect(QStringLiteral("SELECT count(*) AS cnt FROM (SELECT 1 FROM card_stat "
                                                                     "WHERE tState >= 0 AND due < ? LIMIT ?)"),
        {thresholdSeconds, kDueCardsForLevelWalk});
    const bool walkLevels = !dueRows.empty() && dueRows.front().intValue(QStringLiteral("cnt")) >= kDueCardsForLevelWalk;
    // A unary + keeps a term off the card_stat indexes, so the level index leads.
    const QString where = walkLevels ? QStringLiteral("+card_stat.tState >= 0 AND +card_stat.due < ?")
                                     : QStringLiteral("card_stat.tState >= 0 AND card_stat.due < ?");
    // Either plan returns the same rows in the same order; only the hint on the terms differs. The
    // condition matches `countCardsToReview`.
    co_return co_await list(listSpec(StatPresence::present, {CardFilter::excludePages}, where, QStringLiteral("card.level ASC"),
        limit, {thresholdSeconds}));
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::getVirginCards(int limit, int level, std::optional<QString> objective)
{
    // With a specialization, level 0 starts the search at level 1. The correction below still gets
    // the unaltered level.
    const int minLevel = (level == 0 && _hasSpecialization) ? 1 : level;
    // Cards with no corrected level sort as 999, after the levelled ones. Ties break on id, newest
    // first when the course is specialised.
    CardQuerySpec spec
        = listSpec(StatPresence::absent, {CardFilter::excludePages, CardFilter::notBonus, CardFilter::notUserDelimiter},
            QStringLiteral("card.corrected_level >= ? OR card.corrected_level IS NULL"),
            QStringLiteral("CASE WHEN card.corrected_level IS NULL THEN 999 ELSE card.corrected_level END ASC, card.id ")
                + (_hasSpecialization ? QStringLiteral("DESC") : QStringLiteral("ASC")),
            limit, {minLevel});
    spec.levelCorrection = LevelCorrection{std::move(objective), level};
    return list(std::move(spec));
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::getFavouriteCards(int limit)
{
    return list(listSpec(StatPresence::present, {CardFilter::excludePages}, QStringLiteral("card_stat.favourite >= 1"),
        QStringLiteral("card.level ASC"), limit));
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::getLearntCards(int limit)
{
    return list(listSpec(StatPresence::present, {CardFilter::excludePages}, QStringLiteral("card_stat.tState >= 0"),
        QStringLiteral("card_stat.due ASC"), limit));
}

QCoro::Task<std::vector<LearningCard>> LearningRepository::getCardsNoLearn()
{
    // This list has a fixed cap of 4000 cards and no caller limit.
    return list(listSpec(StatPresence::present, {CardFilter::excludePages}, QStringLiteral("card_stat.tState = -50"),
        QStringLiteral("card_stat.firstViewTime ASC"), 4000));
}

QCoro::Task<std::optional<LearningCard>> LearningRepository::findCard(qint64 id)
{
    return findCardOn(Target(*_db), id);
}

QCoro::Task<std::optional<LearningCard>> LearningRepository::findCardOn(Target target, qint64 id)
{
    // No presence condition and no filters, so pages and cards without a record are found too;
    // these come back with the default record.
    CardQuerySpec spec = listSpec(StatPresence::any, {}, QStringLiteral("card.id = ?"), std::nullopt, std::nullopt, SqlArgs {id});
    const std::vector<CardWithStat> rows = co_await target.query(cardQuery(), std::move(spec));
    if (rows.empty())
        co_return std::nullopt;
    co_return LearningCard::fromQuery(rows.front());
}

QCoro::Task<int> LearningRepository::count(QString sql, SqlArgs args)
{
    auto db = _db;
    const SqlRows rows = co_await db->customSelect(std::move(sql), std::move(args));
    // An empty result reads as zero.
    co_return rows.empty() ? 0 : int(rows.front().intValue(QStringLiteral("cnt")));
}

QCoro::Task<int> LearningRepository::countCardsToReview(double thresholdSeconds)
{
    // The inner join counts only cards that have a record.
    return count(QStringLiteral("SELECT COUNT(*) as cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND ")
            + excludePagesSql() + QStringLiteral(" AND card_stat.tState >= 0 AND card_stat.due < ?"),
        {thresholdSeconds});
}

QCoro::Task<int> LearningRepository::countCardsToLearn()
{
    return count(QStringLiteral("SELECT count(*) as cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND ")
            + excludePagesSql() + QStringLiteral(" AND card_stat.tState=-11"),
        {});
}

QCoro::Task<std::vector<LevelCard>> LearningRepository::levelCards(int level, std::optional<QString> objective)
{
    auto db = _db;
    const QString source = QStringLiteral("FROM (SELECT *, ") + correctedLevelSql(objective, level)
        + QStringLiteral(" AS corrected_level FROM card) card ");
    const QString pages = excludePagesSql();
    const QString totalSql = QStringLiteral("SELECT COUNT(*) AS cnt ") + source + QStringLiteral(" WHERE ") + pages
        + QStringLiteral(" AND card.corrected_level = ?");
    const QString learntSql = QStringLiteral("SELECT COUNT(*) AS cnt ") + source
        + QStringLiteral(" LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE ") + pages
        + QStringLiteral(" AND card_stat.tState IN (1, 2) AND card.corrected_level = ?");
    // At most seven non-empty originals per level, ordered by id (newest first) when specialised
    // and otherwise by the "row" column.
    const QString samplesSql = QStringLiteral("SELECT card.original AS original ") + source + QStringLiteral(" WHERE ") + pages
        + QStringLiteral(" AND card.corrected_level = ? AND card.original <> '' ORDER BY ")
        + (_hasSpecialization ? QStringLiteral("card.id DESC") : QStringLiteral("card.\"row\"")) + QStringLiteral(" LIMIT 7");

    // Only categories whose id starts with "level_" are read, with the underscore escaped so it is
    // literal. substr from position 7 skips those six characters, so "level_3" gives 3.
    const SqlRows levels = co_await db->customSelect(
        QStringLiteral("SELECT category.id AS id, category.name AS name, category.description AS description, "
                                        "CAST(substr(category.id, 7) AS INTEGER) AS lvl FROM category WHERE category.id LIKE 'level\\_%' ESCAPE '\\' "
                                        "ORDER BY category.priority"));
    std::vector<LevelCard> out;
    for (const SqlRow &row : levels) {
        // A NULL level reads as 0.
        const qint64 lvl = row.optInt(QStringLiteral("lvl")).value_or(0);
        const SqlArgs args{lvl};
        const SqlRows total = co_await db->customSelect(totalSql, args);
        const int totalCount = total.empty() ? 0 : int(total.front().intValue(QStringLiteral("cnt")));
        // Levels holding zero or one card are left out. For the others, three queries run one
        // after another for each level.
        if (totalCount <= 1)
            continue;
        const SqlRows learnt = co_await db->customSelect(learntSql, args);
        const SqlRows samples = co_await db->customSelect(samplesSql, args);
        LevelCard entry;
        entry.level = int(lvl);
        entry.name = capShownText(row.optText(QStringLiteral("name")).value_or(QString()));
        entry.description = capShownText(row.optText(QStringLiteral("description")).value_or(QString()));
        entry.learnt = learnt.empty() ? 0 : int(learnt.front().intValue(QStringLiteral("cnt")));
        entry.total = totalCount;
        for (const SqlRow &s : samples)
            entry.samples << capCardHtml(s.optText(QStringLiteral("original")).value_or(QString()));
        out.push_back(std::move(entry));
    }
    co_return out;
}

QCoro::Task<void> LearningRepository::saveCardStat(qint64 cardId, SrsCardPtr stat, std::optional<bool> favourite)
{
    // The write goes straight to the database, then one notice is posted for it.
    co_await saveOn(Target(*_db), cardId, std::move(stat), favourite);
    announceSaved();
}

namespace {

// Writes a card's state row, inserting it (and linking the card to it) when the card has none;
// an update keeps the stored favourite unless one is given. Answers the due time written.
double writeCardStat(StatementExecutor &ex, qint64 cardId, const SrsCard &s, std::optional<bool> favourite)
{
    const SqlArgs idArgs{cardId};
    const SqlArgs linkArgs{cardId, cardId};
    const SqlRows existing = ex.select(QStringLiteral("SELECT card_id, \"favourite\" FROM card_stat WHERE card_id = ?"), idArgs);
    // A given favourite wins. Otherwise the stored one is kept on update, and a new row starts as
    // not favourite.
    const bool fav = favourite ? *favourite
                               : (!existing.empty() && CardQuery::jsTruthy(existing.front().value(QStringLiteral("favourite"))));
    if (existing.empty()) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO card_stat (card_id, \"firstViewTime\", \"previousInterval\", \"interval\", "
                                  "\"previousDue\", \"due\", \"isDue\", \"previousEFactor\", \"eFactor\", \"reponseNb\", "
                                  "\"successiveRep\", \"thinkingDuration\", \"totalDuration\", \"averageDuration\", \"nbOK\", \"nbKO\", "
                                  "\"tState\", \"favourite\") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {cardId,         s.firstViewTime,    s.previousInterval, s.interval,      s.previousDue,   s.due,
                    s.isDue,        s.previousEFactor,  s.eFactor,          s.reponseNb,     s.successiveRep, s.thinkingDuration,
                    s.totalDuration, s.averageDuration, s.nbOK,             s.nbKO,          s.tState,        fav ? 1 : 0});
        // The card is pointed at its new record in the same atomic job as the insert.
        ex.execute(QStringLiteral("UPDATE card SET \"card_stat_id\" = ? WHERE id = ?"), linkArgs);
        return s.due;
    }
    // Restores a link lost by an earlier save that failed half-way.
    ex.execute(QStringLiteral("UPDATE card SET \"card_stat_id\" = ? WHERE id = ? AND \"card_stat_id\" IS NULL"), linkArgs);
    // The record keeps the moved due, once it is written.
    const double due = s.due + 0.000001;
    ex.execute(QStringLiteral("UPDATE card_stat SET \"firstViewTime\" = ?, \"previousInterval\" = ?, \"interval\" = ?, "
                              "\"previousDue\" = ?, \"due\" = ?, \"isDue\" = ?, \"previousEFactor\" = ?, \"eFactor\" = ?, "
                              "\"reponseNb\" = ?, \"successiveRep\" = ?, \"thinkingDuration\" = ?, \"totalDuration\" = ?, "
                              "\"averageDuration\" = ?, \"nbOK\" = ?, \"nbKO\" = ?, \"tState\" = ?, \"favourite\" = ? WHERE card_id = ?"),
               {s.firstViewTime, s.previousInterval, s.interval,         s.previousDue,     due,    s.isDue,
                s.previousEFactor, s.eFactor,        s.reponseNb,        s.successiveRep,   s.thinkingDuration,
                s.totalDuration, s.averageDuration,  s.nbOK,             s.nbKO,            s.tState, fav ? 1 : 0, cardId});
    return due;
}

} // namespace

QCoro::Task<void> LearningRepository::answerCard(LearningCard card, int answer)
{
    // Without a follower, the answer is written to the card's own id.
    co_await answerCard(std::move(card), answer, nullptr);
}

// The job's own notice of card_stat and card comes back with its result: no other notice.
QCoro::Task<qint64> LearningRepository::answerCard(LearningCard card, int answer, CardFollower follow)
{
    // Scheduled on a copy: a verdict whose save failed is sent again, and must count once.
    auto next = std::make_shared<SrsCard>(*card.stat);
    // The scheduler works on the copy only; the caller's record is untouched until the write
    // succeeds.
    _srs.updateCardAfterAnswer(*next, answer);
    std::function<std::pair<qint64, double>(StatementExecutor &)> body
        = [id = card.card.id, record = *next, follow = std::move(follow)](StatementExecutor &ex) {
              const qint64 target = follow ? follow(ex, id) : id;
              return std::make_pair(target, writeCardStat(ex, target, record, std::nullopt));
          };
    auto db = _db;
    const auto [id, due] = co_await db->atomically<std::pair<qint64, double>>(std::move(body));
    // The due actually written replaces the computed one, and the result is then copied into the
    // caller's shared record, so every holder of that pointer sees it. No notice is posted here.
    next->due = due;
    *card.stat = *next;
    co_return id;
}

// One trip to the worker and one commit: the read that decides between insert and update runs
// with the writes.
QCoro::Task<void> LearningRepository::saveOn(Target target, qint64 cardId, SrsCardPtr stat, std::optional<bool> favourite)
{
    // Same rules as `writeCardStat`; the record is copied into the job when it is created.
    std::function<double(StatementExecutor &)> body = [cardId, record = *stat, favourite](StatementExecutor &ex) {
        return writeCardStat(ex, cardId, record, favourite);
    };
    // The caller's record takes the due that was written, including the shift applied on update.
    stat->due = co_await target.atomically<double>(std::move(body));
}

void LearningRepository::announceSaved(int saves)
{
    // One more notice for both tables, so that every watcher of either recomputes.
    if (saves > 0)
        _db->tableUpdates().post({kCardStatTable, kCardTable});
}

QCoro::Task<std::optional<LearningRepository::ChangedStat>> LearningRepository::changeStatOn(Target target, qint64 cardId,
                                                                                             StatChange change,
                                                                                             std::optional<bool> favourite)
{
    // Reading through the same target means the transaction sees its own earlier writes.
    const std::optional<LearningCard> current = co_await findCardOn(target, cardId);
    if (!current)
        co_return std::nullopt;
    // A refused change answers the current record with written false, and nothing is saved.
    ChangedStat out{*current->stat, false};
    auto record = std::make_shared<SrsCard>(*current->stat);
    if (!change(*record, current->hasStatRow()))
        co_return out;
    co_await saveOn(target, cardId, record, favourite);
    out.record = *record;
    out.written = true;
    co_return out;
}

QCoro::Task<std::optional<LearningRepository::ChangedStat>> LearningRepository::changeStat(LearningCard card, StatChange change,
                                                                                           std::optional<bool> favourite)
{
    auto db = _db;
    const qint64 id = card.card.id;
    // The read, the decision and the write share one transaction, so the decision rests on the
    // state that is committed.
    const std::optional<ChangedStat> changed = co_await db->transaction([this, id, change = std::move(change), favourite](Transaction &tx) {
        return changeStatOn(Target(tx), id, change, favourite);
    });
    // The caller's record is refreshed even when nothing was written, so it shows the stored
    // state. The notice only follows an actual write.
    if (changed) {
        *card.stat = changed->record;
        if (changed->written)
            announceSaved();
    }
    co_return changed;
}

LearningRepository::StatChange LearningRepository::stateChange(qint64 state, bool stampFirstView, IfLearnt ifLearnt) const
{
    // The time is taken once, when the change is built, so every card in a batch gets the same
    // first-view stamp.
    const double now = _srs.now();
    return [state, stampFirstView, ifLearnt, now](SrsCard &record, bool hasRow) {
        // With leave, a card that has a row and a non-negative state keeps it. Cards without a row
        // are always changed.
        if (ifLearnt == IfLearnt::leave && hasRow && record.tState >= 0)
            return false;
        record.tState = state;
        // An existing first-view time is never overwritten.
        if (stampFirstView && record.firstViewTime == 0.0)
            record.firstViewTime = now;
        return true;
    };
}

QCoro::Task<void> LearningRepository::markCardToLearn(LearningCard card, IfLearnt ifLearnt)
{
    co_await changeStat(std::move(card), stateChange(tstate::toLearn, true, ifLearnt), std::nullopt);
}

QCoro::Task<void> LearningRepository::markCardNoLearn(LearningCard card, IfLearnt ifLearnt)
{
    co_await changeStat(std::move(card), stateChange(tstate::noLearn, true, ifLearnt), std::nullopt);
}

QCoro::Task<void> LearningRepository::markCardVirgin(LearningCard card)
{
    co_await changeStat(std::move(card), stateChange(tstate::notChosen, false, IfLearnt::change), std::nullopt);
}

QCoro::Task<qint64> LearningRepository::cycleCardState(LearningCard card)
{
    // A card without a row counts as not chosen. The cycle is not chosen, then to learn, then no
    // learn, then not chosen again.
    const qint64 current = card.hasStatRow() ? card.stat->tState : tstate::notChosen;
    qint64 next;
    bool stampFirstView = false;
    switch (current) {
    case tstate::notChosen:
        next = tstate::toLearn;
        stampFirstView = true;
        break;
    case tstate::toLearn:
        next = tstate::noLearn; // the first-view time stays as it is
        break;
    case tstate::noLearn:
        next = tstate::notChosen;
        break;
    default:
        // Any other state is returned as it is, with nothing written.
        co_return current;
    }
    const std::optional<ChangedStat> changed = co_await changeStat(std::move(card), stateChange(next, stampFirstView, IfLearnt::leave), std::nullopt);
    // A refused write means the stored card now has a non-negative state, and that state is
    // answered instead of the planned one.
    if (changed && !changed->written)
        co_return changed->record.tState; // learnt since it was read
    co_return next;
}

QCoro::Task<void> LearningRepository::setFavourite(LearningCard card, bool favourite)
{
    // Always accepts, so the favourite is always written. A card without a row gets a new row in
    // the not-chosen state.
    const StatChange keepState = [](SrsCard &record, bool hasRow) {
        if (!hasRow)
            record.tState = tstate::notChosen;
        return true;
    };
    co_await changeStat(std::move(card), keepState, favourite);
}

QCoro::Task<void> LearningRepository::setCardsLearnState(std::vector<qint64> ids, bool toLearn)
{
    auto db = _db;
    auto saves = std::make_shared<int>(0);
    // All cards change in one transaction. The shared counter outlives the transaction's lambda,
    // so the single notice after the commit knows whether anything was written.
    co_await db->transaction([this, ids = std::move(ids), toLearn, saves](Transaction &tx) -> QCoro::Task<void> {
        return setCardsLearnStateIn(tx, ids, toLearn, saves);
    });
    announceSaved(*saves);
}

QCoro::Task<void> LearningRepository::setCardsLearnStateIn(Transaction &tx, std::vector<qint64> ids, bool toLearn,
                                                          std::shared_ptr<int> saves)
{
    const StatChange change = toLearn ? stateChange(tstate::toLearn, true, IfLearnt::leave)
                                      : stateChange(tstate::notChosen, false, IfLearnt::leave);
    for (qint64 id : ids) {
        // An id with no card yields nothing and is skipped; each accepted write adds one to the
        // count.
        const std::optional<ChangedStat> changed = co_await changeStatOn(Target(tx), id, change, std::nullopt);
        if (changed && changed->written)
            ++*saves;
    }
}

QCoro::Task<void> LearningRepository::createToLearnStat(qint64 cardId)
{
    const StatChange toLearn = stateChange(tstate::toLearn, true, IfLearnt::change);
    // Writes only when the card has no row yet; an existing record is never touched.
    StatChange onlyWithoutRow = [toLearn](SrsCard &record, bool hasRow) { return !hasRow && toLearn(record, hasRow); };
    LearningCard card;
    // Only the id is needed, since the change re-reads the card from the database.
    card.card.id = cardId;
    co_await changeStat(std::move(card), std::move(onlyWithoutRow), std::nullopt);
}

// A new repository is built whenever the database or the course's specialization changes; the
// table watchers then see the replaced instance.
const Provider<LearningRepositoryPtr> learningRepositoryProvider(QStringLiteral("learningRepositoryProvider"), [](Ref &ref) {
    AppDatabasePtr db = ref.watch(appDatabaseProvider);
    const bool specialised = ref.watch(courseHasSpecializationProvider);
    return std::make_shared<LearningRepository>(std::move(db), specialised);
});

} // namespace tolva
