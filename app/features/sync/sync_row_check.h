#pragma once

// The rows of an answer are checked before anything of it is written: each value against its
// column (type, NOT NULL, CHECK), keys within what a device holds, dates and figures as numbers
// within the dates a clock can read, no NUL character in a text. A row that fails is left out of
// the answer, which the rest of the exchange then sees without it, and logged with its reason:
// one bad row no longer rolls back every exchange while the server keeps it. The writes keep a
// last guard of their own (a constraint no value check sees: the row is skipped, see
// sync_engine.cpp).

#include <QString>

#include <nlohmann/json.hpp>

namespace tolva {
struct SyncAnswer;
}

#include <memory>
#include <optional>

namespace tolva::sync_row_check {

// Why this row of a synchronised table cannot be written as it comes; none when it can.
std::optional<QString> rowFault(const QString &table, const nlohmann::ordered_json &row);

// The answer without the rows that have a fault, each logged with its reason (the first few,
// then a count): they are left out of `answer` itself (each a list element less).
std::shared_ptr<const SyncAnswer> withoutFaultyRows(std::shared_ptr<SyncAnswer> answer);

} // namespace tolva::sync_row_check
