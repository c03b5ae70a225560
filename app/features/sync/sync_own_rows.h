#pragma once

// Rows that each device numbers by itself: the learner's own cards (above 90000000, with their
// state rows) and the statistics rows take the local highest id + 1, so two devices give one id to two different
// rows, and the server keeps one row per id. The device remembers which of its keys the account
// has seen (sent or received). The first exchange of a synchronisation holds back the rows the
// account has not seen; when an answer brings another row under the id of such a row, the
// device's row moves to a free id (an own card with its state and display rows) and is sent by
// the next exchange. A statistic the account has not seen is added to the account's row of the
// same day and name (counters summed, gauges the larger), so neither device's figures are lost.
// A statistic the account has not seen whose value is 0 (the rows a new database seeds) carries
// nothing and is never sent. A statistic the account has, changed here, is held back too: when
// another device changed it meanwhile, the account's value plus this device's change is sent.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "core/database/sql_value.h"

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace tolva {

class StatementExecutor;

namespace sync_own_rows {

// Creates the table of keys the account has seen. A database that synchronised before it
// existed gets the keys of its rows that wait for no exchange (the account has them); a first
// synchronisation starts with none.
void prepare(StatementExecutor &ex, bool firstSync);
// Another account: it has seen none of this device's keys.
void forgetKnownKeys(StatementExecutor &ex);

// Whether the rows of this table are numbered by each device (own cards, statistics).
bool isDeviceNumbered(const QString &table);

// What becomes of the rows read for sending a device-numbered table.
struct Selection {
    std::vector<QString> heldBack; // not seen by the account: sent after the answer
    std::vector<QString> leftOut;  // zero statistics not seen by the account: never sent
};
// Removes from `rows` those that are held back (when `holdBack`) or left out.
Selection select(StatementExecutor &ex, const QString &table, SqlRows &rows, bool holdBack);

// Before the answer is applied: every row of the device that the account has not seen and that
// an answer row of the same id but other content would overwrite moves to a free id.
void moveCollidingRows(StatementExecutor &ex, const nlohmann::ordered_json &answer);

// This device's changes to statistics the account already had, whose row the answer brings.
struct LocalChanges {
    struct Stat {
        QString key;
        QString name;
        double local = 0; // the value here
        double base = 0;  // the account's value when this device last exchanged the row
    };
    std::vector<Stat> stats;
};
// moveCollidingRows, after noting the held back statistics that the answer brings (`stats`:
// what the request withheld of the statistics).
LocalChanges beforeApply(StatementExecutor &ex, const nlohmann::ordered_json &answer, const Selection &stats);

// After the answer was applied and the change log cleared: the keys sent and received are
// known to the account, unseen statistics join the account's row of their day and name, held
// back rows wait in the change log, zero statistics left out leave it.
struct Exchanged {
    QString table;
    std::vector<QString> sent;
    Selection selection;
};
void afterExchange(StatementExecutor &ex, const nlohmann::ordered_json &answer, const std::vector<Exchanged> &tables,
                   qint64 logLimit, const LocalChanges &changes);

} // namespace sync_own_rows
} // namespace tolva
