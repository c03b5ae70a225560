#include "features/exploration/exploration_repository.h"

#include "core/cards/level_correction.h"
#include "core/database/search_fold.h"
#include "core/errors.h"
#include "core/utils/text_encoding.h"

#include <QRegularExpression>

namespace tolva {

namespace {

// Category types hidden from the tree, and the one id never listed.
const QString kListedCategory = QStringLiteral(
    "(cat.type IS NULL OR (cat.type NOT LIKE '%HIDDEN%' AND cat.type NOT LIKE 'PACK%' AND cat.type <> 'PROMO_PACK')) "
    "AND cat.id <> '789937' ORDER BY cat.priority ASC, cat.id ASC");

const QString kNotHiddenPage = QStringLiteral("(card.tags IS NULL OR card.tags NOT LIKE '%hidden_page%')");
const QString kByLevelThenId = QStringLiteral("case when card.level IS NULL THEN 0 else card.level end ASC, card.id ASC");

constexpr int kSearchLimit = 100;

} // namespace

ExplorationRepository::ExplorationRepository(AppDatabasePtr db)
    : _db(std::move(db))
    , _cardQuery(_db)
{
    if (!_db)
        throw StateError(QStringLiteral("No course database is open"));
}

std::optional<int> ExplorationRepository::levelOf(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^level_(\\d+)$"));
    const auto match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int level = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(level) : std::nullopt;
}

QCoro::Task<bool> ExplorationRepository::categoryExists(QString id)
{
    auto db = _db;
    auto reading = db->customSelect(QStringLiteral("SELECT 1 FROM unified_category_view cat WHERE cat.id = ? LIMIT 1"), id);
    const SqlRows rows = co_await std::move(reading);
    co_return !rows.empty();
}

QCoro::Task<QString> ExplorationRepository::resolveCategoryAlias(QString id)
{
    if (!id.startsWith(QStringLiteral("pack_")))
        co_return id;
    auto checkingAlias = categoryExists(id);
    if (co_await std::move(checkingAlias))
        co_return id;
    const QString target = id.mid(5);
    auto checkingTarget = categoryExists(target);
    if (co_await std::move(checkingTarget))
        co_return target;
    co_return id;
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::categories(QString sql, SqlArgs args)
{
    auto db = _db;
    auto reading = db->customSelect(std::move(sql), std::move(args));
    const SqlRows rows = co_await std::move(reading);
    co_return CategoryRow::fromRows(rows);
}

QCoro::Task<std::optional<CategoryRow>> ExplorationRepository::categoryById(QString id)
{
    auto resolving = resolveCategoryAlias(std::move(id));
    const QString resolved = co_await std::move(resolving);
    auto reading = categories(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.id = ?"), {resolved});
    const auto rows = co_await std::move(reading);
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front();
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::rootCategories()
{
    return categories(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id is null AND ") + kListedCategory, {});
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::subCategories(QString id)
{
    auto resolving = resolveCategoryAlias(std::move(id));
    const QString resolved = co_await std::move(resolving);
    auto reading = categories(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id = ? AND ") + kListedCategory,
                              {resolved});
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::levelCategories()
{
    const QString sql = QStringLiteral("SELECT c.* FROM category c JOIN (SELECT level, COUNT(*) AS cnt FROM card WHERE ")
        + levelCardCountWhere()
        + QStringLiteral("GROUP BY level) l ON COALESCE(c.priority, 0) = l.level WHERE c.father_cat_id = ? AND c.id LIKE "
                         "'level_%' AND l.cnt > 1 ORDER BY c.priority");
    return categories(sql, {category_ids::levelFolder});
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cards(CardQuerySpec spec)
{
    auto running = _cardQuery.run(std::move(spec));
    const auto rows = co_await std::move(running);
    std::vector<ExploreCard> out;
    out.reserve(rows.size());
    for (const CardWithStat &row : rows)
        out.push_back(ExploreCard::fromQuery(row));
    co_return out;
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cardsOfCategory(QString id)
{
    auto resolving = resolveCategoryAlias(std::move(id));
    const QString resolved = co_await std::move(resolving);
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("card.category = ? AND ") + kNotHiddenPage;
    spec.orderBy = kByLevelThenId;
    spec.args = {resolved};
    auto reading = cards(std::move(spec));
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cardsOfLevel(int level, int learnerLevel, std::optional<QString> objective)
{
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("card.corrected_level = ? AND ") + levelCardCountWhere();
    spec.orderBy = QStringLiteral("card.id ASC");
    spec.args = {level};
    spec.levelCorrection = LevelCorrection{std::move(objective), learnerLevel};
    return cards(std::move(spec));
}

QCoro::Task<TaggedCards> ExplorationRepository::cardsWithAnyTag(QStringList tags)
{
    QStringList kept;
    for (const QString &tag : tags)
        // A tag named twice would list its cards twice.
        if (!tag.isEmpty() && !kept.contains(tag))
            kept.append(tag);
    TaggedCards result;
    if (kept.isEmpty())
        co_return result;

    QStringList tests;
    CardQuerySpec spec;
    for (const QString &tag : kept) {
        tests.append(QStringLiteral("(',' || card.tags || ',') LIKE ?"));
        spec.args.emplace_back(QStringLiteral("%,") + tag + QStringLiteral(",%"));
    }
    spec.presence = StatPresence::any;
    spec.where = QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ") + kNotHiddenPage;
    spec.orderBy = kByLevelThenId;
    auto reading = cards(std::move(spec));
    auto found = co_await std::move(reading);
    // A lesson page carries the tags it embeds: it would list itself among its cards.
    std::erase_if(found, [](const ExploreCard &c) { return isPageCard(c.card); });

    for (const QString &tag : kept)
        result.emplace_back(tag, std::vector<ExploreCard>{});
    for (const ExploreCard &card : found)
        for (auto &[tag, list] : result)
            if (hasTag(card.card.tags, tag))
                list.push_back(card);
    co_return result;
}

CardQuerySpec ExplorationRepository::searchSpec(const QString &query)
{
    const QString folded = searchFold(query);
    // Percent signs and underscores of the query stay LIKE wildcards, as do the escapes' "%".
    const QString p1 = QLatin1Char('%') + folded + QLatin1Char('%');
    const QString p2 = QLatin1Char('%') + encodeUri(query.toUpper()) + QLatin1Char('%');
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("tolva_fold(card.original) like ? OR UPPER(card.original) like ? OR tolva_fold(card.translation) like ? "
                                "OR UPPER(card.translation) like ?");
    spec.orderBy = QStringLiteral(
        "CASE WHEN tolva_fold(card.original) = ? OR tolva_fold(card.translation) = ? THEN 0 ELSE 1 END, card.level ASC");
    spec.limit = kSearchLimit;
    spec.args = {p1, p2, p1, p2, folded, folded};
    return spec;
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::searchCards(QString query)
{
    auto reading = cards(searchSpec(query));
    auto found = co_await std::move(reading);
    std::erase_if(found, [](const ExploreCard &c) { return isBonusLockedCard(c) || isPageCard(c.card); });
    co_return found;
}

QCoro::Task<CategoryProgressMap> ExplorationRepository::childCategoriesProgress(QString parentId)
{
    auto resolving = resolveCategoryAlias(std::move(parentId));
    const QString resolved = co_await std::move(resolving);
    auto db = _db;
    auto reading = db->customSelect(
        QStringLiteral("SELECT card.category AS cat, COUNT(*) AS total, SUM(CASE WHEN ") + learntCardSql()
            + QStringLiteral(" THEN 1 ELSE 0 END) AS learned FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE "
                             "card.category IN (SELECT id FROM category WHERE father_cat_id = ?) GROUP BY card.category"),
        resolved);
    const SqlRows rows = co_await std::move(reading);
    CategoryProgressMap out;
    for (const SqlRow &row : rows) {
        const auto key = row.optText(QStringLiteral("cat"));
        if (!key)
            continue;
        out[*key] = CategoryProgress{int(row.optInt(QStringLiteral("learned")).value_or(0)),
                                     int(row.optInt(QStringLiteral("total")).value_or(0))};
    }
    co_return out;
}

} // namespace tolva
