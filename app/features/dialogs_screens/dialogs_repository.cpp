/*
 * Runs the course database's dialogue queries as coroutines: category lists go through one shared
 * select that turns rows into category rows, and a dialogue's lines go through the card query and
 * become dialogue lines. The constructor fails at once without a database, so every later query
 * can use the handle without checking it.
 */
#include "features/dialogs_screens/dialogs_repository.h"

#include "core/errors.h"

namespace tolva {

// The card query is built from the member `_db`, not the parameter: `_db` is declared first, so it
// already holds the moved-in handle, while the parameter is empty after the move.
DialogsRepository::DialogsRepository(AppDatabasePtr db)
    : _db(std::move(db))
    , _cardQuery(_db)
{
    if (!_db)
        throw StateError(QStringLiteral("No course database is open"));
}

// The parameters are taken by value, so the coroutine frame owns the SQL text and arguments even
// when the caller passed temporaries. The handle is copied into a local so that nothing after the
// await reads a member of the repository.
QCoro::Task<std::vector<CategoryRow>> DialogsRepository::categories(QString sql, SqlArgs args)
{
    auto db = _db;
    const SqlRows rows = co_await db->customSelect(std::move(sql), std::move(args));
    co_return CategoryRow::fromRows(rows);
}

QCoro::Task<std::vector<CategoryRow>> DialogsRepository::getDialogs()
{
    return categories(QStringLiteral("SELECT * FROM category WHERE (category.id = '190000' OR (category.id like 'dialog_%' AND "
                                     "category.father_cat_id != 'bonus_130000' AND category.father_cat_id != '190000' AND "
                                     "category.father_cat_id != 'pack_1640679' )) ORDER BY category.priority ASC"),
                      {});
}

// Not a coroutine itself: it hands back the task from `categories`, with the parent id as the
// single bound argument.
QCoro::Task<std::vector<CategoryRow>> DialogsRepository::getDialogChildren(QString parentId)
{
    return categories(QStringLiteral("SELECT * FROM category WHERE category.father_cat_id = ? AND (EXISTS (SELECT 1 FROM card WHERE "
                                     "card.category = category.id) OR EXISTS (SELECT 1 FROM category sub JOIN card ON card.category = "
                                     "sub.id WHERE sub.father_cat_id = category.id)) ORDER BY category.priority ASC"),
                      {std::move(parentId)});
}

QCoro::Task<std::vector<DialogLine>> DialogsRepository::getDialogLines(QString categoryId)
{
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("card.category = ?");
    // Lines without a level sort as level 0, and the card id breaks ties, so the order is stable
    // for equal row and level.
    spec.orderBy = QStringLiteral("row, case when card.level IS NULL THEN 0 else card.level end ASC, card.id ASC");
    spec.limit = 1000;
    spec.args = {std::move(categoryId)};
    const auto rows = co_await _cardQuery.run(std::move(spec));
    std::vector<DialogLine> lines;
    lines.reserve(rows.size());
    // Each query row becomes an explore card, and each card is wrapped as one dialogue line, so
    // the result keeps the query's order.
    for (const CardWithStat &row : rows)
        lines.push_back(DialogLine{ExploreCard::fromQuery(row)});
    co_return lines;
}

} // namespace tolva
