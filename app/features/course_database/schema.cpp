/*
 * Describes the course database's tables and indexes as static descriptions built on first use,
 * together with the SQL the repair and other code run on them. allSchemaEntities lists every
 * table, then every index, each with its name and CREATE statement. The repair creates only the
 * names missing from sqlite_master, which is why the index statements here carry no IF NOT EXISTS.
 * The other constants are a view, more indexes, a table, and queries that find or relink cards
 * whose card_stat_id does not match their statistics.
 */
#include "features/course_database/schema.h"

namespace tolva {

namespace {

// Columns are nullable unless told otherwise. The constraint is kept as given, such as a CHECK
// clause or autoKey's PRIMARY KEY AUTOINCREMENT.
ColumnInfo integer(const char *name, bool nullable = true, const char *constraint = "")
{
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), nullable, QString::fromLatin1(constraint)};
}
ColumnInfo text(const char *name, bool nullable = true)
{
    return {QString::fromLatin1(name), QStringLiteral("TEXT"), nullable, {}};
}
ColumnInfo real(const char *name, bool nullable = true)
{
    return {QString::fromLatin1(name), QStringLiteral("REAL"), nullable, {}};
}
// A non-nullable id with AUTOINCREMENT: SQLite assigns the ids and does not reuse the id of a
// deleted row.
ColumnInfo autoKey()
{
    return integer("id", false, "PRIMARY KEY AUTOINCREMENT");
}
} // namespace

namespace schema {

const TableInfo &cards()
{
    // A function-local static: built once on the first call, thread-safe since C++11, and the same
    // object afterwards, so the pointers kept by allTables stay valid.
    static const TableInfo t(QStringLiteral("card"),
                             {integer("id", false), integer("card_stat_id"), text("original"), text("txt_original"),
                              text("translation"), text("txt_translation"), text("trans_original"),
                              text("trans_txt_original"), text("typeCard"), text("usage"), text("flags"), text("genre"),
                              text("image"), text("licence"), text("sound"), text("linked_card"), text("tags"),
                              text("category"), integer("level"), integer("row"), text("phon"), text("pack_id"),
                              integer("lvlSpeak")},
                             QStringLiteral("id"));
    return t;
}

const TableInfo &cardStats()
{
    // One row per card, keyed by card_id. CHECK limits isDue and favourite to 0 or 1, and
    // favourite alone may be null.
    static const TableInfo t(QStringLiteral("card_stat"),
                             {integer("card_id", false), real("firstViewTime", false), real("previousInterval", false),
                              real("interval", false), real("previousDue", false), real("due", false),
                              integer("isDue", false, "CHECK (\"isDue\" IN (0, 1))"), real("previousEFactor", false),
                              real("eFactor", false), integer("reponseNb", false), integer("successiveRep", false),
                              real("thinkingDuration", false), real("totalDuration", false),
                              real("averageDuration", false), integer("nbOK", false), integer("nbKO", false),
                              integer("tState", false), integer("favourite", true, "CHECK (\"favourite\" IN (0, 1))")},
                             QStringLiteral("card_id"));
    return t;
}

const TableInfo &categories()
{
    // Category ids and father_cat_id are text, unlike the integer ids of card and user_category.
    static const TableInfo t(QStringLiteral("category"),
                             {text("id", false), text("name"), text("description"), text("type"), text("father_cat_id"),
                              text("image"), integer("priority"), integer("child_count")},
                             QStringLiteral("id"));
    return t;
}

const TableInfo &userCards()
{
    static const TableInfo t = [] {
        std::vector<ColumnInfo> cols{autoKey(), integer("card_stat_id")};
        // Each language gives a text column and its txt_ twin (en, then txt_en), so 13 languages
        // give 26 columns after id and card_stat_id. pl and txt_pl are also added by the repair to
        // files whose table already existed without them.
        for (const char *lang : {"en", "es", "fr", "it", "de", "esperanto", "pt", "ru", "cn", "jp", "ko", "ar", "pl"}) {
            cols.push_back(text(lang));
            // The temporary QByteArray holds "txt_" plus the language; text() copies it before the
            // temporary ends with the full expression.
            cols.push_back(text(QByteArray("txt_").append(lang).constData()));
        }
        for (const char *name : {"typeCard", "usage", "genre", "image", "licence", "sound", "linked_card", "tags", "category"})
            cols.push_back(text(name));
        cols.push_back(integer("level"));
        return TableInfo(QStringLiteral("user_card"), std::move(cols));
    }();
    return t;
}

const TableInfo &userCategories()
{
    static const TableInfo t(QStringLiteral("user_category"),
                             {autoKey(), text("name"), text("father_cat_id"), integer("priority")});
    return t;
}

const TableInfo &stats()
{
    // Dates are milliseconds stored as REAL. The repair's seed adds one row with value "0" for
    // each missing counter name.
    static const TableInfo t(QStringLiteral("stat"), {autoKey(), real("date"), text("name", false), text("value")});
    return t;
}

const TableInfo &variables()
{
    // Keyed by name. The seed inserts with InsertOrIgnore, so an existing value is kept.
    static const TableInfo t(QStringLiteral("variable"), {text("name", false), text("type"), text("value", false)},
                             QStringLiteral("name"));
    return t;
}

const TableInfo &userVariables()
{
    static const TableInfo t(QStringLiteral("user_variable"),
                             {text("name", false), text("type"), text("value", false), real("last_modified_date", false)},
                             QStringLiteral("name"));
    return t;
}

// Each use defines an accessor answering one static IndexInfo. The #undef keeps the macro out of
// the code that follows.
#define TOLVA_INDEX(fn, name, sql)                                                                                     \
    const IndexInfo &fn()                                                                                              \
    {                                                                                                                  \
        static const IndexInfo i{QStringLiteral(name), QStringLiteral(sql)};                                          \
        return i;                                                                                                      \
    }

TOLVA_INDEX(indexCardLevel, "index_card_level", "CREATE INDEX index_card_level ON card (level)")
TOLVA_INDEX(indexCardStatLink, "index_card_stat_link", "CREATE INDEX index_card_stat_link ON card (card_stat_id)")
TOLVA_INDEX(indexCardCategory, "index_card_category", "CREATE INDEX index_card_category ON card (category, level)")
TOLVA_INDEX(indexCardTags, "index_card_tags", "CREATE INDEX index_card_tags ON card (tags)")
TOLVA_INDEX(indexCardStatReview, "index_card_stat_review",
            "CREATE INDEX index_card_stat_review ON card_stat (card_id, tState, due)")
TOLVA_INDEX(indexCategoryFather, "index_category_father",
            "CREATE INDEX index_category_father ON category (father_cat_id, priority)")
#undef TOLVA_INDEX

const std::vector<const TableInfo *> &allTables()
{
    // This order is the creation order in allSchemaEntities, and the tables come before the
    // indexes, which need them.
    static const std::vector<const TableInfo *> tables{&cards(), &cardStats(), &categories(), &userCards(),
                                                       &userCategories(), &stats(), &variables(), &userVariables()};
    return tables;
}

const std::vector<SchemaEntity> &allSchemaEntities()
{
    static const std::vector<SchemaEntity> entities = [] {
        std::vector<SchemaEntity> e;
        for (const auto *t : allTables())
            e.push_back({t->name(), t->createStatement()});
        for (const auto *i : {&indexCardLevel(), &indexCardStatLink(), &indexCardCategory(), &indexCardTags(),
                              &indexCardStatReview(), &indexCategoryFather()})
            e.push_back({i->name, i->createStatement});
        return e;
    }();
    return entities;
}

// User categories get their id shifted by 90000000 and turned into text (user category 5 becomes
// '90000005'), with is_user_cat 1; course categories keep their ids, with is_user_cat 0. UNION,
// unlike UNION ALL, drops identical rows.
const QString kUnifiedCategoryViewStatement = QStringLiteral(
    "CREATE VIEW if not exists unified_category_view as select cast((90000000 + id) as text) as id, name, '' as "
    "description, '' as type, father_cat_id, '' as image, priority, 0 as child_count, 1 as is_user_cat from "
    "user_category union select id, name, description, type, father_cat_id, image, priority, child_count, 0 as "
    "is_user_cat from category");
const QString kLocalParamStatement = QStringLiteral("CREATE TABLE IF NOT EXISTS local_param (name TEXT PRIMARY KEY, value TEXT)");
// These are partial indexes: SQLite uses one only for a query whose WHERE implies the index's
// WHERE, so the readers' conditions must match these.
const QStringList kLearningIndexStatements{
    QStringLiteral("CREATE INDEX IF NOT EXISTS index_card_stat_learn ON card_stat (tState, firstViewTime)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS index_card_stat_due ON card_stat (due) WHERE tState >= 0"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS index_card_stat_known ON card_stat (card_id) WHERE tState > -1 OR reponseNb >= 1"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS index_card_stat_mature ON card_stat (interval) WHERE tState > -1"),
};
const QString kSyncInfoStatement = QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP);");
// Shared by the partial index and the queries meant to use it, so both keep the same condition. A
// card counts when it has a linked card and a '%' in any of its four texts; coalesce makes a null
// text count as having none.
const QString kPercentTextCondition = QStringLiteral(
    "linked_card IS NOT NULL AND (instr(coalesce(original, ''), '%') > 0 OR instr(coalesce(txt_original, ''), '%') > 0 OR "
    "instr(coalesce(translation, ''), '%') > 0 OR instr(coalesce(txt_translation, ''), '%') > 0)");
const QString kPercentTextIndexStatement =
    QStringLiteral("CREATE INDEX IF NOT EXISTS index_card_percent_text ON card (id) WHERE ") + kPercentTextCondition;
// Points every card that has a card_stat row at the row with its own id. Cards without statistics
// keep their card_stat_id.
const QString kRelinkCardStatsStatement =
    QStringLiteral("UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT card_stat.card_id FROM card_stat)");
// Finds one existing card whose card_stat row has no card linking back to it. INDEXED BY makes the
// statement fail if index_card_stat_link is missing. LIMIT 1 is there because only whether such a
// card exists matters.
const QString kUnlinkedCardStatStatement = QStringLiteral(
    "SELECT 1 FROM card_stat s WHERE NOT EXISTS (SELECT 1 FROM card c INDEXED BY index_card_stat_link "
    "WHERE c.card_stat_id = s.card_id AND c.id = s.card_id) AND EXISTS (SELECT 1 FROM card c WHERE c.id = s.card_id) LIMIT 1");
// CROSS JOIN keeps the learner's cards first: without statistics the planner would read the
// course's cards first.
const QString kUnlinkedUserCardStatement =
    QStringLiteral("SELECT 1 FROM user_card u CROSS JOIN card_stat s CROSS JOIN card c WHERE s.card_id = u.id AND c.id = u.id "
                   "AND c.card_stat_id IS NOT u.id LIMIT 1");
// Limited to the learner's cards that have statistics and are not yet linked. IS NOT also catches
// a null card_stat_id, and a file with nothing to relink is left unwritten.
const QString kRelinkUserCardsStatement =
    QStringLiteral("UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT u.id FROM user_card u CROSS JOIN card_stat s "
                   "WHERE s.card_id = u.id) AND card_stat_id IS NOT card.id");

} // namespace schema

} // namespace tolva
