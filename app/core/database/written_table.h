#pragma once

#include <QString>

#include <optional>

namespace tolva {

// The table that a plain-SQL write names at the start of its text (INSERT [OR x] INTO,
// UPDATE [OR x], DELETE FROM), or none. Table-change notices come from this, never from
// SQLite's update hook.
std::optional<QString> writtenTable(const QString &sql);

} // namespace tolva
