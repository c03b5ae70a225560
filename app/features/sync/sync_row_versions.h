#pragma once

// Which copy of one of this device's own rows is the later: an own card or category by the
// versions this database held while an account held them too (`sync_held_row`, a digest and a
// growing number; moves carry it), else by whether it is unchanged since it left that account
// (`sync_left_row`); a card's state by its answers. Rows carry no time of edit, so the versions
// held are what orders this database's copy and an account's. Apart because claims, moves and
// unsure rows all ask it.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_tracked_rows.h"

#include <functional>
#include <optional>

namespace tolva::sync_row_versions {

using sync_tracked_rows::Echoes;
using sync_tracked_rows::Json;
using sync_tracked_rows::Withheld;

// Creates the tables of versions (`sync_held_row`, `sync_left_row`).
void createTables(StatementExecutor &ex);

// The name of an own category by its id, as one side holds it.
using CategoryNames = std::function<std::optional<QString>(qint64 id)>;

// A version of an own card or category as the wire carries it, whatever its id and the link to
// its state row: this device's rows and the account's copies compare alike. An own category it
// is filed under counts by its name: categories take other ids from one account to another.
QString versionDigest(const Json &row, const CategoryNames &names);
// Read once: a device holds few categories, and an exchange digests every own card.
CategoryNames localCategoryNames(StatementExecutor &ex);
// The account's names: its answer's categories, else the ones this device already shares with it.
CategoryNames accountCategoryNames(StatementExecutor &ex, const SyncAnswer &answer);

// Whether the account's copy of an own row this device holds as its own (same card or
// category) is to be taken rather than sent over.
bool accountCopyIsLater(StatementExecutor &ex, const QString &account, const QString &table, const QString &key, const SqlRow &local,
                        const Json &remote, const SyncAnswer &answer);
// Whether an own row is still the last version this database held as an account did: a change
// waiting for it is then no edit made here (it waits because the account's copy was older).
bool unchangedSinceHeld(StatementExecutor &ex, const QString &table, const QString &key, const SqlRow &local, const CategoryNames &names);
// This database's row of an own card or category, when it differs from the account's copy.
std::optional<SqlRow> differingLocalRow(StatementExecutor &ex, const QString &table, const QString &key, const Json &remote);
// Whether the account's copy of an own row is a version of it this database held: the same
// card or category, which another database carried into the account too.
bool heldVersion(StatementExecutor &ex, const QString &table, const QString &key, const Json &remote, const SyncAnswer &answer,
                 const std::optional<CategoryNames> &names = std::nullopt);
// Whether the account's row is the same card or category as the device's row of that id, in an
// older state: a card with a word or a translation in common, a category of the same name.
bool sameThing(const QString &table, const SqlRow &local, const Json &remote);

// Records the versions of own cards and categories this database now holds as the account does
// (known to it, no change waiting).
void recordHeldRows(StatementExecutor &ex);
// The versions held move with a row that takes another id.
void moveHeldRows(StatementExecutor &ex, const QString &table, const QString &from, qint64 to);
// Records an own row as the account holds it: back on that account, the row unchanged since is
// not the newer copy.
void rememberLeftRow(StatementExecutor &ex, const QString &account, const QString &table, const QString &key);

// Whether this device's state row of an own card is ahead of the account's row of that card
// (both copies of one card): more answers, or as many and changed here since the last exchange.
bool stateAhead(StatementExecutor &ex, const SyncAnswer &answer, const QString &key);
// Whether this database's state row of a course card stays over the account's (see
// card_state_order.h): one held back (changed here), or one the account's copy is older than.
bool laterStateHere(StatementExecutor &ex, const QString &key, const Json &remote, bool held);

// Changes held back for a check (Selection::recheck): sent when the account's copy is a version
// this device held before its own; else the account's later copy stands.
void recheckWaitingCopies(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, qint64 logLimit, Echoes &echoes);
// Course cards' state rows: of two states of one card, the one answered last stays, also over an
// earlier one written over the account's later.
void keepLaterCourseStates(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, Echoes &echoes);

} // namespace tolva::sync_row_versions
