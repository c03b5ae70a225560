#pragma once

// The one builder of card-list queries: a description of a list becomes one SELECT over the
// card table left-joined to card_stat, and each row a card with its scheduler record.
//
//   CardQuerySpec spec;
//   spec.presence = StatPresence::present;
//   spec.filters = {CardFilter::excludePages};
//   spec.where = QStringLiteral("card_stat.due < ?");
//   spec.orderBy = QStringLiteral("card.level ASC");
//   spec.limit = 20;
//   spec.args = {threshold};
//   auto cards = co_await CardQuery(db).run(spec);
//
// `where` and `orderBy` are SQL text written in our own code, never outside text: every value
// from elsewhere (ids, times, typed text) goes into `args` behind a `?`.

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "core/database/sql_value.h"
#include "features/learning/srs.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tolva {

// The condition on the joined card_stat row.
enum class StatPresence { present, absent, any };

// Conditions shared by many lists.
enum class CardFilter {
    excludePages,     // lesson pages are not flash cards
    notBonus,         // bonus cards carry the tag mem or mature (among others)
    notUserDelimiter, // the marker row between shipped cards and the learner's cards
};

QString cardFilterSql(CardFilter filter);

// The one test of a card's tag, for the learning lists and the bonus unlock alike: `tags` is a
// comma-separated list and a tag matches only whole ("verbs,mem" holds mem, "memory" does not).
// `tagSql` is SQL of ours: "?" for a bound tag, or a quoted literal.
QString cardHasTagSql(const QString &tagSql);

// The learner's objective and level, for `card.corrected_level`.
struct LevelCorrection {
    std::optional<QString> objective;
    int level = 0;
};

struct CardQuerySpec {
    StatPresence presence = StatPresence::any;
    std::vector<CardFilter> filters;
    QString where;                  // required
    std::optional<QString> orderBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;   // only used together with a limit
    SqlArgs args;                   // for the `?` of where (and orderBy), in order
    std::optional<LevelCorrection> levelCorrection;
};

// One decoded row.
struct CardWithStat {
    CardRow card;
    SrsCardPtr stat; // null when the card has no usable card_stat row
    bool favourite = false;
    bool hasStat = false;
    std::optional<qint64> tState;
};

struct SqlStatement {
    QString sql;
    SqlArgs args;
};

class CardQuery {
public:
    explicit CardQuery(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }

    // Rows in the order of the SQL result. SQL errors surface as the task's failure.
    QCoro::Task<std::vector<CardWithStat>> run(CardQuerySpec spec) const;
    // The same inside a transaction.
    static QCoro::Task<std::vector<CardWithStat>> run(Transaction &tx, CardQuerySpec spec);

    static SqlStatement statement(const CardQuerySpec &spec);
    static CardWithStat decode(const SqlRow &row);
    static std::vector<CardWithStat> decodeAll(const SqlRows &rows);
    // False for NULL, 0, 0.0 and the empty text; true for anything else.
    static bool jsTruthy(const SqlValue &value);

private:
    AppDatabasePtr _db;
};

} // namespace tolva
