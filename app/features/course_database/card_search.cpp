#include "features/course_database/card_search.h"

#include "core/database/database_connection.h"

namespace tolva {

namespace schema {

// The copy's columns have no type: they keep what tolva_fold answers (and the card's level, by
// which the search orders) as the search compared them before there was a copy. The index
// reads its texts from card_search (external content).
const QStringList kCardSearchStatements{
    QStringLiteral("CREATE TABLE IF NOT EXISTS card_search (id INTEGER PRIMARY KEY, level, original, translation)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS card_search_pending (id INTEGER PRIMARY KEY)"),
    QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS card_search_index USING fts5(original, translation, "
                   "content='card_search', content_rowid='id', tokenize='trigram')"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS card_search_inserted AFTER INSERT ON card BEGIN "
                   "INSERT OR IGNORE INTO card_search_pending (id) VALUES (new.id); END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS card_search_updated AFTER UPDATE OF id, original, translation, level ON card BEGIN "
                   "INSERT OR IGNORE INTO card_search_pending (id) VALUES (old.id); "
                   "INSERT OR IGNORE INTO card_search_pending (id) VALUES (new.id); END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS card_search_deleted AFTER DELETE ON card BEGIN "
                   "INSERT OR IGNORE INTO card_search_pending (id) VALUES (old.id); END"),
};

const QString kCardSearchFillStatement = QStringLiteral("INSERT OR IGNORE INTO card_search_pending (id) SELECT id FROM card");

} // namespace schema

void refreshCardSearch(StatementExecutor &ex)
{
    const SqlRows pending = ex.select(QStringLiteral("SELECT count(*) AS n FROM card_search_pending"));
    const qint64 changed = pending.front().intValue(QStringLiteral("n"));
    if (changed == 0)
        return;
    ex.atomically([&] {
        const qint64 kept = ex.select(QStringLiteral("SELECT count(*) AS n FROM card_search")).front().intValue(QStringLiteral("n"));
        if (changed * 2 >= kept) {
            // A new or replaced content: folding everything and building the index at once is
            // faster than removing and adding the cards one by one.
            ex.execute(QStringLiteral("DELETE FROM card_search"));
            ex.execute(QStringLiteral("INSERT INTO card_search (id, level, original, translation) "
                                      "SELECT id, level, tolva_fold(original), tolva_fold(translation) FROM card"));
            ex.execute(QStringLiteral("INSERT INTO card_search_index (card_search_index) VALUES ('rebuild')"));
        } else {
            // The index forgets a text with the very values it was given.
            ex.execute(QStringLiteral("INSERT INTO card_search_index (card_search_index, rowid, original, translation) "
                                      "SELECT 'delete', id, original, translation FROM card_search "
                                      "WHERE id IN (SELECT id FROM card_search_pending)"));
            ex.execute(QStringLiteral("DELETE FROM card_search WHERE id IN (SELECT id FROM card_search_pending)"));
            ex.execute(QStringLiteral("INSERT INTO card_search (id, level, original, translation) "
                                      "SELECT card.id, card.level, tolva_fold(card.original), tolva_fold(card.translation) "
                                      "FROM card_search_pending p JOIN card ON card.id = p.id"));
            ex.execute(QStringLiteral("INSERT INTO card_search_index (rowid, original, translation) "
                                      "SELECT id, original, translation FROM card_search "
                                      "WHERE id IN (SELECT id FROM card_search_pending)"));
        }
        ex.execute(QStringLiteral("DELETE FROM card_search_pending"));
    });
}

} // namespace tolva
