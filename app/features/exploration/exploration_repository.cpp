/*
 * Runs the browsing queries over the course database. Category lists go through categories, which
 * runs one select and maps the rows to CategoryRow. Card lists go through cards, which runs a
 * CardQuerySpec through the shared CardQuery and wraps each row as an ExploreCard. Ids that may be
 * "pack_" aliases are resolved before they are bound. Search builds SearchPatterns from the capped
 * query, then on one worker visit narrows the candidates through the trigram index, ranks ids in
 * card_search and reads their cards in that rank.
 */
#include "features/exploration/exploration_repository.h"

#include "features/cards/level_correction.h"
#include "core/database/search_fold.h"
#include "core/errors.h"
#include "core/utils/text_encoding.h"
#include "features/learning/category_lookup.h"

#include "features/course_database/card_search.h"
#include "core/database/database_connection.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace tolva {

namespace {

// Category types hidden from the tree, and the one id never listed.
const QString kListedCategory = QStringLiteral(
    "(cat.type IS NULL OR (cat.type NOT LIKE '%HIDDEN%' AND cat.type NOT LIKE 'PACK%' AND cat.type <> 'PROMO_PACK')) "
    "AND cat.id <> '789937' ORDER BY cat.priority ASC, cat.id ASC");

// Matches "hidden_page" anywhere in the tags text, so such cards drop out of category and tag
// lists. A card with no tags is kept.
const QString kNotHiddenPage = QStringLiteral("(card.tags IS NULL OR card.tags NOT LIKE '%hidden_page%')");
// Cards without a level sort as level 0, ahead of level 1, and ties are broken by id.
const QString kByLevelThenId = QStringLiteral("case when card.level IS NULL THEN 0 else card.level end ASC, card.id ASC");

// The row cap of searchIds. Locked bonus cards and pages are filtered out afterwards, so a search
// can return fewer rows than this.
constexpr int kSearchLimit = 100;
// Each index lookup asks for one row more than this so that an overflow can be detected. An
// overflowing lookup abandons the index for the full LIKE scan.
constexpr qint64 kIndexedCandidateLimit = 2000;

} // namespace

// _db is declared before _cardQuery, so it is moved in before _cardQuery is built from it.
ExplorationRepository::ExplorationRepository(AppDatabasePtr db)
    : _db(std::move(db))
    , _cardQuery(_db)
{
    if (!_db)
        throw StateError(QStringLiteral("No course database is open"));
}

std::optional<int> ExplorationRepository::levelOf(const QString &id)
{
    // The whole id must match, so "level_", "level_3a" and "xlevel_3" give none. A digit run too
    // long for an int, such as "level_99999999999", fails toInt and also gives none.
    static const QRegularExpression pattern(QStringLiteral("^level_(\\d+)$"));
    const auto match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int level = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(level) : std::nullopt;
}

QCoro::Task<QString> ExplorationRepository::resolveCategoryAlias(QString id)
{
    return tolva::resolveCategoryAlias(_db, std::move(id));
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::categories(QString sql, SqlArgs args)
{
    // A local copy of the pointer keeps the database alive across the await.
    auto db = _db;
    const SqlRows rows = co_await db->customSelect(std::move(sql), std::move(args));
    co_return CategoryRow::fromRows(rows);
}

QCoro::Task<std::optional<CategoryRow>> ExplorationRepository::categoryById(QString id)
{
    return readCategoryById(_db, std::move(id));
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::rootCategories()
{
    // Root categories are those without a father. kListedCategory appends the type filter and the
    // ordering by priority, then id.
    return categories(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id is null AND ") + kListedCategory, {});
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::subCategories(QString id)
{
    // Resolving first means "pack_<id>" lists the children of whichever category
    // resolveCategoryAlias chose.
    const QString resolved = co_await resolveCategoryAlias(std::move(id));
    co_return co_await categories(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id = ? AND ") + kListedCategory,
                                  {resolved});
}

QCoro::Task<std::vector<CategoryRow>> ExplorationRepository::levelCategories()
{
    // The subquery counts, per level, the cards that pass levelCardCountWhere. A level category is
    // matched to a count by its priority, with null read as 0. For example, a level category with
    // priority 2 appears once at least two countable cards have level 2.
    const QString sql = QStringLiteral("SELECT c.* FROM category c JOIN (SELECT level, COUNT(*) AS cnt FROM card WHERE ")
        + levelCardCountWhere()
        + QStringLiteral("GROUP BY level) l ON COALESCE(c.priority, 0) = l.level WHERE c.father_cat_id = ? AND c.id LIKE "
                         "'level_%' AND l.cnt > 1 ORDER BY c.priority");
    return categories(sql, {category_ids::levelFolder});
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cards(CardQuerySpec spec)
{
    // The rows keep the order set by the spec and are converted one to one.
    const auto rows = co_await _cardQuery.run(std::move(spec));
    std::vector<ExploreCard> out;
    out.reserve(rows.size());
    for (const CardWithStat &row : rows)
        out.push_back(ExploreCard::fromQuery(row));
    co_return out;
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cardsOfCategory(QString id)
{
    const QString resolved = co_await resolveCategoryAlias(std::move(id));
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    spec.where = QStringLiteral("card.category = ? AND ") + kNotHiddenPage;
    spec.orderBy = kByLevelThenId;
    spec.args = {resolved};
    co_return co_await cards(std::move(spec));
}

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::cardsOfLevel(int level, int learnerLevel, std::optional<QString> objective)
{
    CardQuerySpec spec;
    spec.presence = StatPresence::any;
    // Filters on the corrected level and attaches the objective and learner level as the
    // LevelCorrection. The same levelCardCountWhere condition as in levelCategories applies, so
    // the list agrees with the counts that made the level visible.
    spec.where = QStringLiteral("card.corrected_level = ? AND ") + levelCardCountWhere();
    spec.orderBy = QStringLiteral("card.id ASC");
    spec.args = {level};
    spec.levelCorrection = LevelCorrection{std::move(objective), learnerLevel};
    return cards(std::move(spec));
}

QCoro::Task<TaggedCards> ExplorationRepository::cardsWithAnyTag(QStringList tags)
{
    QStringList kept;
    // Empty tags are dropped, and a repeated tag keeps its first position, so the result follows
    // the order in which each tag is first named.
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
        // Wrapping the tags column in commas lets one pattern find a tag at the start, middle or
        // end of the list. For example, "verbs" becomes "%,verbs,%", which matches ",nouns,verbs,"
        // but not ",verbsx,".
        tests.append(QStringLiteral("(',' || card.tags || ',') LIKE ?"));
        spec.args.emplace_back(QStringLiteral("%,") + tag + QStringLiteral(",%"));
    }
    spec.presence = StatPresence::any;
    spec.where = QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ") + kNotHiddenPage;
    spec.orderBy = kByLevelThenId;
    auto found = co_await cards(std::move(spec));
    // A lesson page carries the tags it embeds: it would list itself among its cards.
    std::erase_if(found, [](const ExploreCard &c) { return isPageCard(c.card); });

    // Every kept tag first gets an empty list, so a tag without cards still appears. Each found
    // card is then appended under every tag it carries (checked again with hasTag), in the query's
    // level-then-id order.
    for (const QString &tag : kept)
        result.emplace_back(tag, std::vector<ExploreCard>{});
    for (const ExploreCard &card : found)
        for (auto &[tag, list] : result)
            if (hasTag(card.card.tags, tag))
                list.push_back(card);
    co_return result;
}

QString capSearchQuery(const QString &query)
{
    // A query at or under the limit is returned unchanged. For example, a 1001-unit query whose
    // 1000th unit is a high surrogate is cut to 999 units.
    if (query.size() <= kSearchQueryMaxLength)
        return query;
    // Never half a surrogate pair: its encoded form would differ from the character's.
    qsizetype n = kSearchQueryMaxLength;
    if (query.at(n - 1).isHighSurrogate())
        --n;
    return query.left(n);
}

SearchPatterns SearchPatterns::of(const QString &query)
{
    SearchPatterns p;
    p.folded = searchFold(query);
    // Percent signs and underscores of the query stay LIKE wildcards, as do the escapes' "%".
    p.inFolded = QLatin1Char('%') + p.folded + QLatin1Char('%');
    // The query is upper-cased before encoding because searchIds matches this pattern against
    // UPPER(card.original) and UPPER(card.translation).
    p.encoded = QLatin1Char('%') + encodeUri(query.toUpper()) + QLatin1Char('%');
    // A text whose upper case holds the encoded pattern holds its pieces, in order, in its
    // folded form too: the pieces are ASCII, which folding keeps (but for the backquote, which
    // the encoding escapes). An underscore of the pattern may stand for a letter that folding
    // drops or doubles, so in the folded text every wildcard becomes "%".
    p.encodedInFolded = p.encoded;
    p.encodedInFolded.replace(QLatin1Char('_'), QLatin1Char('%'));
    // When the two folded patterns are equal, the folded match already finds every text the
    // encoded one would. searchIds then leaves out the join with card and the two UPPER tests.
    p.encodedNeeded = p.encodedInFolded != p.inFolded;
    return p;
}

bool SearchPatterns::hasTrigram(const QString &pattern)
{
    // Counts consecutive characters that are not wildcards, and any "%" or "_" resets the count.
    // For example, "%ab%c%" has no run of three, while "%abc%" does. The second unit of a
    // surrogate pair does not extend the run.
    int run = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            run = 0;
            continue;
        }
        // The index counts characters, not UTF-16 units.
        if (c.isLowSurrogate() && i > 0 && pattern.at(i - 1).isHighSurrogate())
            continue;
        if (++run >= 3)
            return true;
    }
    return false;
}

namespace {

// Up to kSearchLimit card ids in the order of the search: exact folded matches first, then by
// level and id. Worker thread.
std::vector<qint64> searchIds(StatementExecutor &ex, const SearchPatterns &p)
{
    // The folded copy is brought up to date on this same worker visit, before it is read.
    refreshCardSearch(ex);
    // The cards that the index finds for each pattern in each text; none when a pattern has no
    // piece long enough for the index, or when so many cards match that reading them all costs
    // less than the index.
    std::optional<QSet<qint64>> candidates;
    // The index is used only when every pattern has a trigram, because candidates found for just
    // one pattern would miss cards that only the other one matches.
    QStringList patterns{p.inFolded};
    if (p.encodedNeeded)
        patterns.append(p.encodedInFolded);
    if (std::all_of(patterns.begin(), patterns.end(), SearchPatterns::hasTrigram)) {
        candidates.emplace();
        for (const QString &pattern : std::as_const(patterns)) {
            for (const char *column : {"original", "translation"}) {
                // Each pattern is looked up in both indexed columns and the ids are collected into
                // one set. If any lookup overflows, candidates is reset to none: the inner break
                // leaves the columns, the outer one leaves the patterns, and the plain scan
                // follows.
                const SqlRows rows = ex.select(QStringLiteral("SELECT rowid AS id FROM card_search_index WHERE %1 LIKE ? LIMIT ?")
                                                   .arg(QLatin1String(column)),
                                               {pattern, kIndexedCandidateLimit + 1});
                if (qint64(rows.size()) > kIndexedCandidateLimit) {
                    candidates.reset();
                    break;
                }
                for (const SqlRow &row : rows)
                    candidates->insert(row.intValue(QStringLiteral("id")));
            }
            if (!candidates)
                break;
        }
    }
    QString sql = QStringLiteral("SELECT s.id AS id FROM card_search s");
    if (p.encodedNeeded)
        sql += QStringLiteral(" JOIN card ON card.id = s.id");
    sql += QStringLiteral(" WHERE ");
    SqlValue ids;
    if (candidates) {
        // An index that found nothing means no card can match, so the scan is skipped.
        if (candidates->isEmpty())
            return {};
        // The ids are bound to ?3 as one JSON array text and unpacked by json_each. For example,
        // ids 4 and 9 give "[4,9]" once the last comma is overwritten by "]". The set is not empty
        // here, so there is always a comma to overwrite.
        QByteArray list = "[";
        for (const qint64 id : std::as_const(*candidates))
            list += QByteArray::number(id) + ',';
        list.back() = ']';
        ids = QString::fromLatin1(list);
        sql += QStringLiteral("s.id IN (SELECT value FROM json_each(?3)) AND ");
    }
    // Numbered parameters let the single argument list serve every variant, with ?2 and ?3 bound
    // even when the SQL leaves them unused. ?4, the bare folded query, ranks exact matches on
    // either text first.
    sql += QStringLiteral("(s.original LIKE ?1 OR s.translation LIKE ?1");
    if (p.encodedNeeded)
        sql += QStringLiteral(" OR UPPER(card.original) LIKE ?2 OR UPPER(card.translation) LIKE ?2");
    sql += QStringLiteral(") ORDER BY CASE WHEN s.original = ?4 OR s.translation = ?4 THEN 0 ELSE 1 END, s.level ASC, s.id ASC LIMIT ?5");
    const SqlRows rows = ex.select(sql, {p.inFolded, p.encoded, ids, p.folded, qint64(kSearchLimit)});
    std::vector<qint64> out;
    out.reserve(rows.size());
    for (const SqlRow &row : rows)
        out.push_back(row.intValue(QStringLiteral("id")));
    return out;
}

} // namespace

QCoro::Task<std::vector<ExploreCard>> ExplorationRepository::searchCards(QString query)
{
    const SearchPatterns patterns = SearchPatterns::of(capSearchQuery(query));
    // One visit to the worker: the folded copy is brought up to date, the ids are found, then
    // their cards are read.
    std::function<SqlRows(StatementExecutor &)> body = [patterns](StatementExecutor &ex) {
        // Still runs on the worker inside the same visit. When there are no ids, no card statement
        // is run.
        const std::vector<qint64> ids = searchIds(ex, patterns);
        if (ids.empty())
            return SqlRows{};
        QByteArray list = "[";
        for (const qint64 id : ids)
            list += QByteArray::number(id) + ',';
        list.back() = ']';
        CardQuerySpec spec;
        spec.presence = StatPresence::any;
        spec.where = QStringLiteral("card.id IN (SELECT value FROM json_each(?))");
        spec.args = {QString::fromLatin1(list)};
        const SqlStatement statement = CardQuery::statement(spec);
        SqlRows rows = ex.select(statement.sql, statement.args);
        // CardQuery returns rows in its own order, so they are re-sorted by each id's position in
        // the search order. Every row comes from the ids list, so rank.at finds each of them.
        std::unordered_map<qint64, size_t> rank;
        for (size_t i = 0; i < ids.size(); ++i)
            rank.emplace(ids[i], i);
        std::sort(rows.begin(), rows.end(), [&rank](const SqlRow &a, const SqlRow &b) {
            return rank.at(a.intValue(QStringLiteral("id"))) < rank.at(b.intValue(QStringLiteral("id")));
        });
        return rows;
    };
    auto connection = _db->connection();
    // Decoding and the filtering below run back in the coroutine once the worker has returned the
    // rows.
    const SqlRows rows = co_await connection->run<SqlRows>(0, std::move(body));
    std::vector<ExploreCard> found;
    found.reserve(rows.size());
    for (const CardWithStat &row : CardQuery::decodeAll(rows))
        found.push_back(ExploreCard::fromQuery(row));
    // Because this filter runs after the 100-row limit, the result can hold fewer than 100 cards
    // even when more match.
    std::erase_if(found, [](const ExploreCard &c) { return isBonusLockedCard(c) || isPageCard(c.card); });
    co_return found;
}

QCoro::Task<CategoryProgressMap> ExplorationRepository::childCategoriesProgress(QString parentId)
{
    const QString resolved = co_await resolveCategoryAlias(std::move(parentId));
    auto db = _db;
    // The LEFT OUTER JOIN keeps cards without a card_stat row in the total. `learned` counts the
    // rows that pass learntCardSql. Grouping over cards means a child category with no cards gives
    // no row.
    const SqlRows rows = co_await db->customSelect(
        QStringLiteral("SELECT card.category AS cat, COUNT(*) AS total, SUM(CASE WHEN ") + learntCardSql()
            + QStringLiteral(" THEN 1 ELSE 0 END) AS learned FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE "
                                            "card.category IN (SELECT id FROM category WHERE father_cat_id = ?) GROUP BY card.category"),
        resolved);
    CategoryProgressMap out;
    for (const SqlRow &row : rows) {
        const auto key = row.optText(QStringLiteral("cat"));
        // Rows without a category text are skipped, and a null count is read as 0.
        if (!key)
            continue;
        out[*key] = CategoryProgress{int(row.optInt(QStringLiteral("learned")).value_or(0)),
                                     int(row.optInt(QStringLiteral("total")).value_or(0))};
    }
    co_return out;
}

} // namespace tolva
