/*
 * Turns a card-list description into one SQL statement and decodes its rows. `statement` assembles
 * the source table, the join to card_stat, the WHERE conditions, the order and the paging, and
 * appends the bound arguments in placeholder order. `run` sends that statement either to the
 * database or into a transaction, and `decodeAll` turns each row into a card with its optional
 * scheduler record. The number helpers read loosely typed SQL values, so that integer and real
 * columns both decode.
 */
#include "features/learning/card_query.h"

#include "features/cards/level_correction.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace tolva {

namespace {

// A number column as an integer (reals truncated toward zero, clamped); none for anything that
// is not a number.
std::optional<qint64> numberToInt(const SqlValue &v)
{
    // Worked values: 2.9 gives 2 and -2.9 gives -2. A NaN gives 0 rather than none, and reals past
    // about ±9.2e18 take the qint64 limits so the cast cannot overflow.
    if (v.isInteger())
        return v.integer();
    if (!v.isReal())
        return std::nullopt;
    const double d = v.real();
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(d));
}

std::optional<double> numberToDouble(const SqlValue &v)
{
    if (v.isInteger())
        return double(v.integer());
    if (v.isReal())
        return v.real();
    return std::nullopt;
}

} // namespace

std::optional<SrsCard> SrsCard::fromStatRow(const SqlRow &row)
{
    const std::optional<double> eFactor = numberToDouble(row.value(QStringLiteral("eFactor")));
    // A missing, non-numeric or zero eFactor means no usable record. This is also what an
    // unmatched LEFT JOIN gives, since every card_stat column is then NULL.
    if (!eFactor || *eFactor == 0.0)
        return std::nullopt;
    // Any other column that is missing or not a number reads as 0.
    auto i = [&row](const char *column) { return numberToInt(row.value(QLatin1String(column))).value_or(0); };
    auto d = [&row](const char *column) { return numberToDouble(row.value(QLatin1String(column))).value_or(0.0); };
    SrsCard c;
    c.interval = d("interval");
    c.due = d("due");
    c.eFactor = *eFactor;
    c.reponseNb = i("reponseNb");
    c.successiveRep = i("successiveRep");
    c.nbKO = i("nbKO");
    c.nbOK = i("nbOK");
    c.firstViewTime = d("firstViewTime");
    c.tState = i("tState");
    c.isDue = i("isDue");
    c.thinkingDuration = d("thinkingDuration");
    c.totalDuration = d("totalDuration");
    c.averageDuration = d("averageDuration");
    c.previousInterval = d("previousInterval");
    c.previousDue = d("previousDue");
    c.previousEFactor = d("previousEFactor");
    return c;
}

QString cardFilterSql(CardFilter filter)
{
    switch (filter) {
    case CardFilter::excludePages:
        return QStringLiteral("(card.typeCard is null or (card.typeCard <> 'PAGE' and card.typeCard <> 'PAGE_GEN'))");
    case CardFilter::notBonus:
        // A card passes when it has no tags at all, or when neither whole tag is in its list.
        return QStringLiteral("(card.tags IS NULL OR (NOT (") + cardHasTagSql(QStringLiteral("'mem'"))
            + QStringLiteral(") AND NOT (") + cardHasTagSql(QStringLiteral("'mature'")) + QStringLiteral(")))");
    case CardFilter::notUserDelimiter:
        return QStringLiteral("card.id <> 90000000");
    }
    // Every enumerator returns above; the return after it only satisfies the compiler.
    Q_UNREACHABLE();
    return {};
}

QString cardHasTagSql(const QString &tagSql)
{
    // Commas are put around both the list and the tag, so only whole entries match. Example: tags
    // "verbs,mem" becomes ",verbs,mem,", which is LIKE '%,mem,%'. For "memory" the text is
    // ",memory,", which does not match.
    return QStringLiteral("(',' || card.tags || ',') LIKE '%,' || ") + tagSql + QStringLiteral(" || ',%'");
}

SqlStatement CardQuery::statement(const CardQuerySpec &spec)
{
    QString source = QStringLiteral("card");
    // The subquery keeps the alias `card`, so every `card.` reference in filters, where and
    // orderBy still resolves, and it adds the extra `corrected_level` column.
    if (spec.levelCorrection) {
        // The level goes into the text as an integer of ours; the objective only selects the form.
        source = QStringLiteral("(SELECT *, ") + correctedLevelSql(spec.levelCorrection->objective, spec.levelCorrection->level)
            + QStringLiteral(" AS corrected_level FROM card) card");
    }
    QString sql
        = QStringLiteral("SELECT * FROM ") + source + QStringLiteral(" LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id");

    QStringList conditions;
    switch (spec.presence) {
    case StatPresence::present:
        conditions << QStringLiteral("card_stat.card_id IS NOT NULL");
        break;
    case StatPresence::absent:
        conditions << QStringLiteral("card_stat.card_id IS NULL");
        break;
    case StatPresence::any:
        break;
    }
    for (CardFilter f : spec.filters)
        conditions << cardFilterSql(f);
    // The caller's condition is always added last and in parentheses, so an OR inside it stays
    // inside the AND of the other conditions.
    conditions << QLatin1Char('(') + spec.where + QLatin1Char(')');
    sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    if (spec.orderBy)
        sql += QStringLiteral(" ORDER BY ") + *spec.orderBy;

    // Paging values are bound after the caller's args because LIMIT and OFFSET are the last
    // placeholders in the text.
    SqlArgs args = spec.args;
    if (spec.limit) {
        sql += QStringLiteral(" LIMIT ?");
        args.emplace_back(*spec.limit);
        // An offset without a limit is dropped, since OFFSET is only written after a LIMIT.
        if (spec.offset) {
            sql += QStringLiteral(" OFFSET ?");
            args.emplace_back(*spec.offset);
        }
    }
    return {sql, args};
}

QCoro::Task<std::vector<CardWithStat>> CardQuery::run(CardQuerySpec spec) const
{
    // The coroutine keeps its own copy of the database handle in its frame instead of reaching it
    // through the object.
    auto db = _db;
    SqlStatement s = statement(spec);
    const SqlRows rows = co_await db->customSelect(std::move(s.sql), std::move(s.args));
    co_return decodeAll(rows);
}

QCoro::Task<std::vector<CardWithStat>> CardQuery::run(Transaction &tx, CardQuerySpec spec)
{
    SqlStatement s = statement(spec);
    const SqlRows rows = co_await tx.customSelect(std::move(s.sql), std::move(s.args));
    co_return decodeAll(rows);
}

CardWithStat CardQuery::decode(const SqlRow &row)
{
    CardWithStat out;
    out.card = CardRow::fromRow(row);
    if (auto stat = SrsCard::fromStatRow(row))
        out.stat = std::make_shared<SrsCard>(*stat);
    out.favourite = jsTruthy(row.value(QStringLiteral("favourite")));
    // hasStat tells whether the join matched a card_stat row at all. It can be true while stat is
    // null, when the row's eFactor is zero or absent.
    out.hasStat = !row.value(QStringLiteral("card_id")).isNull();
    // The state is read even when no usable record was decoded.
    out.tState = numberToInt(row.value(QStringLiteral("tState")));
    return out;
}

std::vector<CardWithStat> CardQuery::decodeAll(const SqlRows &rows)
{
    std::vector<CardWithStat> out;
    out.reserve(rows.size());
    for (const SqlRow &row : rows)
        out.push_back(decode(row));
    return out;
}

bool CardQuery::jsTruthy(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return false;
    case SqlValue::Type::Integer:
        return value.integer() != 0;
    case SqlValue::Type::Real:
        return value.real() != 0.0; // NaN compares unequal: true
    case SqlValue::Type::Text:
        return !value.text().isEmpty();
    case SqlValue::Type::Blob:
        return true;
    }
    // Reached only for a type value outside the enumerators, which then counts as true.
    return true;
}

} // namespace tolva
