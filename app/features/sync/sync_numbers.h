#pragma once

// Figures of synchronised rows read as numbers, as SQLite's numeric affinity takes them: numbers,
// and texts that read as a finite number (blanks around allowed). Statistics keep their figures
// as texts, and an answer may give any column as a text.

#include "core/database/sql_value.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace tolva {

inline std::optional<double> syncNumber(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// None for null, a blob, a text that is no number.
inline std::optional<double> syncNumber(const SqlValue &v)
{
    if (v.isInteger())
        return double(v.integer());
    if (v.isReal())
        return std::isfinite(v.real()) ? std::optional<double>(v.real()) : std::nullopt;
    return v.isText() ? syncNumber(v.text()) : std::nullopt;
}

// None for none, null, booleans, lists and objects, a text that is no number.
inline std::optional<double> syncNumber(const nlohmann::ordered_json *v)
{
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return std::isfinite(v->get<double>()) ? std::optional<double>(v->get<double>()) : std::nullopt;
    return v->is_string() ? syncNumber(QString::fromStdString(v->get_ref<const std::string &>())) : std::nullopt;
}

} // namespace tolva
