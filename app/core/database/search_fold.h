#pragma once

#include <QString>

struct sqlite3;

namespace tolva {

// Folded form of a text for search: diacritics removed, apostrophe variants unified, upper
// case. The SQL function tolva_fold applies the same rule to card columns.
QString searchFold(const QString &text);

// Registers tolva_fold (one argument, deterministic, direct statements only) on a connection.
// Throws SqliteError when SQLite refuses.
void registerTolvaSqliteFunctions(sqlite3 *db);

} // namespace tolva
