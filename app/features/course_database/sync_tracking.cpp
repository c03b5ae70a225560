/*
 * Builds the change log that synchronisation reads and creates it in a database. The statement
 * list is put together once, on first use: the new_elem table, its index on table_name, then per
 * logged table an AFTER UPDATE and an AFTER INSERT trigger that appends the table's name and the
 * row's key. createSyncTracking runs the list in that order.
 */
#include "features/course_database/sync_tracking.h"

#include "core/database/sql_database.h"

namespace tolva {

const QStringList &syncTrackingStatements()
{
    // The function-local static is built on the first call and shared by every later call.
    static const QStringList statements = [] {
        QStringList s{
            QStringLiteral("CREATE TABLE IF NOT EXISTS new_elem (table_name TEXT NOT NULL, id TEXT NOT NULL);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS index_tableName_newElem on new_elem (table_name)"),
        };
        // Each pair is a table and the column copied into new_elem.id; six tables give twelve
        // triggers and fourteen statements in all.
        const std::pair<const char *, const char *> logged[] = {
            {"card_stat", "card_id"}, {"stat", "id"}, {"user_card", "id"},
            {"user_category", "id"}, {"variable", "name"}, {"user_variable", "name"},
        };
        for (const auto &[table, key] : logged) {
            const QString t = QString::fromLatin1(table);
            const QString k = QString::fromLatin1(key);
            for (const char *kind : {"update", "insert"}) {
                const QString event = QString::fromLatin1(kind).toUpper();
                // For card_stat and "update" this yields trigger update_card_stat AFTER UPDATE ON
                // card_stat, inserting ('card_stat', new.card_id); %2 fills both the name and the
                // table.
                s.append(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2 AFTER %3 ON %2 BEGIN INSERT INTO new_elem (table_name, id) VALUES ('%2', new.%4); END;")
                             .arg(QString::fromLatin1(kind), t, event, k));
            }
        }
        return s;
    }();
    return statements;
}

QCoro::Task<void> createSyncTracking(SqlDatabase &database)
{
    for (const auto &sql : syncTrackingStatements()) {
        // Awaited one by one so that the table exists before its index and triggers are created.
        co_await database.customStatement(sql);
    }
}

} // namespace tolva
