#pragma once

// The change log that synchronisation reads: the table new_elem, its index and the triggers
// that append a line for every row inserted into or updated in the synchronised tables.

#include <QCoroTask>
#include <QStringList>

namespace tolva {

class SqlDatabase;

// The statements, in the order they run: table, index, then per logged table its update and
// insert triggers. Each carries IF NOT EXISTS.
const QStringList &syncTrackingStatements();

// Creates what is missing of the change log. None of the statements announces a table.
QCoro::Task<void> createSyncTracking(SqlDatabase &database);

} // namespace tolva
