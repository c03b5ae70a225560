/*
 * Reads and unlocks bonus cards in the course database. unlockNext finds the lowest locked card of
 * a tag within reach; then, in one transaction, unlockCards inserts card_stat rows and links the
 * cards to them. bonusPacks lists packs with their counts, and bonusCards lists cards with their
 * lock state. A process-wide flag overrides the lock, for listing only.
 */
#include "features/progress/bonus_repository.h"

#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/utils/html_text.h"
#include "features/learning/card_query.h"
#include "features/progress/stats_repository.h"

#include <atomic>

namespace tolva {

namespace {
// Starts false at every launch; only setBonusLockLifted writes it.
std::atomic<bool> g_bonusLockLifted{false};

// A pack's name or description as screens show it.
std::optional<QString> shownOptionalText(const SqlRow &row, const QString &column)
{
    auto text = row.optText(column);
    if (text)
        text = capShownText(std::move(*text));
    return text;
}

QCoro::Task<void> unlockCards(Transaction &tx, QString tag, SqlValue category, SqlValue level, bool dialogue, qint64 cardId,
                              double nowSeconds)
{
    std::vector<qint64> ids;
    // A dialogue line unlocks every still-locked card with the same tag, category and level; the
    // found card is among them, since it also has no card_stat row.
    if (dialogue) {
        const SqlRows rows = co_await tx.customSelect(QStringLiteral("SELECT card.id AS id FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id "
                                                                     "WHERE card_stat.card_id IS NULL AND ")
                                                          + cardHasTagSql(QStringLiteral("?"))
                                                          + QStringLiteral(" AND card.category = ? AND card.level = ? ORDER BY card.id ASC"),
                                                      tag, category, level);
        for (const SqlRow &row : rows)
            ids.push_back(row.intValue(QStringLiteral("id")));
    } else {
        ids.push_back(cardId);
    }
    for (const qint64 id : ids) {
        // When the new row conflicts with an existing one, INSERT OR IGNORE skips it instead of
        // failing the transaction.
        co_await tx.customStatement(
            QStringLiteral("INSERT OR IGNORE INTO card_stat (card_id, \"firstViewTime\", \"previousInterval\", \"interval\", \"previousDue\", "
                      "\"due\", \"isDue\", \"previousEFactor\", \"eFactor\", \"reponseNb\", \"successiveRep\", \"thinkingDuration\", "
                      "\"totalDuration\", \"averageDuration\", \"nbOK\", \"nbKO\", \"tState\", \"favourite\") VALUES (?, ?, 0, 0, 0, 0, 0, "
                      "2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -1000, 0)"),
            id, nowSeconds);
        // The card points at its stat row through card_stat_id, which here is the card id itself.
        co_await tx.customStatement(QStringLiteral("UPDATE card SET \"card_stat_id\" = ? WHERE id = ?"), id, id);
    }
}
} // namespace

bool bonusLockLifted()
{
    return g_bonusLockLifted.load();
}

void setBonusLockLifted(bool lifted)
{
    g_bonusLockLifted.store(lifted);
}

QCoro::Task<std::optional<UnlockedBonus>> BonusRepository::unlockNext(QString tag, int count) const
{
    // Picks one card: the lowest level not above count, with ties going to the smaller id; cards
    // without a level are never picked. Example: with count 12 and locked levels 10, 10 and 15,
    // the level-10 card with the smaller id is picked.
    const SqlRows found = co_await _db->customSelect(
        QStringLiteral("SELECT card.id AS id, card.category AS category, card.typeCard AS type_card, card.level AS level FROM card "
                                       "LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE card_stat.card_id IS NULL AND ")
            + cardHasTagSql(QStringLiteral("?"))
            + QStringLiteral(" AND card.level IS NOT NULL AND card.level <= ? ORDER BY card.level ASC, card.id ASC LIMIT 1"),
        tag, count);
    if (found.empty())
        co_return std::nullopt;
    const SqlRow &row = found.front();
    const qint64 cardId = row.intValue(QStringLiteral("id"));
    const SqlValue category = row.value(QStringLiteral("category"));
    const SqlValue level = row.value(QStringLiteral("level"));
    const auto typeCard = row.optText(QStringLiteral("type_card"));
    // A type_card beginning with "dialog" marks a dialogue line; a null type means a single card.
    const bool dialogue = typeCard && typeCard->startsWith(QStringLiteral("dialog"));
    const double nowSeconds = double(Clock::instance().nowMs()) / 1000.0;

    // unlockCards takes everything but tx by value, so its coroutine frame keeps its own copies
    // while the transaction runs.
    co_await _db->transaction([tag, category, level, dialogue, cardId, nowSeconds](Transaction &tx) {
        return unlockCards(tx, tag, category, level, dialogue, cardId, nowSeconds);
    });

    UnlockedBonus bonus;
    bonus.cardId = cardId;
    bonus.categoryId = category.toOptionalText();
    // Category details are read after the transaction; with no category, or no matching row, the
    // name, description and type stay none.
    if (bonus.categoryId) {
        const SqlRows rows = co_await _db->customSelect(QStringLiteral("SELECT name, description, type FROM unified_category_view WHERE id = ?"),
                                                        *bonus.categoryId);
        if (!rows.empty()) {
            bonus.name = shownOptionalText(rows.front(), QStringLiteral("name"));
            bonus.description = shownOptionalText(rows.front(), QStringLiteral("description"));
            bonus.type = rows.front().optText(QStringLiteral("type"));
        }
    }
    co_return bonus;
}

QCoro::Task<std::vector<BonusPack>> BonusRepository::bonusPacks() const
{
    // A frame-local copy of the shared pointer, used for every query below, keeps the database
    // alive across the awaits.
    const AppDatabasePtr db = _db;
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id = ? ORDER BY cat.priority ASC"),
                                                   kBonusRootCategoryId);
    std::vector<BonusPack> packs;
    packs.reserve(rows.size());
    for (const SqlRow &row : rows) {
        BonusPack pack;
        pack.id = row.optText(QStringLiteral("id")).value_or(QString());
        pack.name = shownOptionalText(row, QStringLiteral("name"));
        pack.description = shownOptionalText(row, QStringLiteral("description"));
        pack.type = row.optText(QStringLiteral("type"));
        const LearnedAndTotal counts = co_await countCategorySubtree(db, pack.id);
        pack.learned = counts.learned;
        pack.total = counts.total;
        packs.push_back(std::move(pack));
    }
    co_return packs;
}

QCoro::Task<std::vector<BonusCard>> BonusRepository::bonusCards(QString categoryId) const
{
    // Built lazily; _cardQuery is mutable so that this const method can cache it.
    if (!_cardQuery)
        _cardQuery = std::make_shared<CardQuery>(_db);
    CardQuerySpec spec;
    // Locked cards are listed too; whether a card has a stat row is what marks it unlocked.
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("card.category = ?");
    // Cards without a level sort as level 0, ahead of every levelled card. Example: levels null, 3
    // and 1 come out as null, 1, 3.
    spec.orderBy = QStringLiteral("case when card.level IS NULL THEN 0 else card.level end ASC, card.id ASC");
    spec.args = {categoryId};
    const std::vector<CardWithStat> rows = co_await _cardQuery->run(std::move(spec));
    // Read once, so one listing shows a single lock state throughout.
    const bool lifted = bonusLockLifted();
    std::vector<BonusCard> cards;
    cards.reserve(rows.size());
    for (const CardWithStat &row : rows) {
        BonusCard card;
        card.id = row.card.id;
        const QString original = row.card.original.value_or(QString()).trimmed();
        // Example: an original of " NOT NEEDED " trims to "NOT NEEDED", so the trimmed translation
        // is shown instead; an empty original does the same.
        card.text = original.isEmpty() || original == QLatin1String("NOT NEEDED") ? row.card.translation.value_or(QString()).trimmed() : original;
        card.unlocked = lifted || row.hasStat;
        cards.push_back(std::move(card));
    }
    co_return cards;
}

const Provider<BonusRepositoryPtr> bonusRepositoryProvider(QStringLiteral("bonusRepositoryProvider"), [](Ref &ref) {
    // Watching the database means a new database gives a new repository, which the list providers
    // follow.
    return std::make_shared<BonusRepository>(ref.watch(appDatabaseProvider));
});

const FutureProvider<std::vector<BonusPack>> bonusPacksProvider(
    QStringLiteral("bonusPacksProvider"), [](Ref ref) -> QCoro::Task<std::vector<BonusPack>> {
        const BonusRepositoryPtr repository = ref.watch(bonusRepositoryProvider);
        co_return co_await repository->bonusPacks();
    });

const FutureFamily<std::vector<BonusCard>, QString> &bonusCardsProvider = *makeFutureFamily<std::vector<BonusCard>, QString>(
    QStringLiteral("bonusCardsProvider"), [](Ref ref, const QString &categoryId) -> QCoro::Task<std::vector<BonusCard>> {
        const BonusRepositoryPtr repository = ref.watch(bonusRepositoryProvider);
        co_return co_await repository->bonusCards(categoryId);
    });

} // namespace tolva
