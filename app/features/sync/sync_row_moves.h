#pragma once

// Rows that each device numbers by itself (own cards above 90000000 with their state rows, own
// categories, statistics) take the local highest id + 1, so two devices give one id to two
// different rows, and the server keeps one row per id. When an answer brings another row under
// the id of a row the account has not seen, the device's row moves to a free id (an own card
// with its state and display rows, a category with the cards filed under it) and is sent by a
// later exchange; a row that is the account's copy of the same card under another id takes that
// id instead. own_card_move.* makes the rest of the application follow a moved card.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_tracked_rows.h"

namespace tolva::sync_row_moves {

using sync_tracked_rows::Echoes;
using sync_tracked_rows::Json;

// Moves every row of the device that the account has not seen and that an answer row of the
// same id but other content would overwrite to a free id, and joins rows to the account's copies
// of them under other ids. `echoes` takes the account's older copies of unsure rows. Answers how
// many rows moved.
int moveCollidingRows(StatementExecutor &ex, const SyncAnswer &answer, Echoes *echoes = nullptr);

} // namespace tolva::sync_row_moves
