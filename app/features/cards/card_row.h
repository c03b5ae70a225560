#pragma once

// One row of the card table and one row of the category table or view, as screens see them.

#include "core/database/sql_value.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolva {

using SqlColumns = std::vector<std::pair<QString, SqlValue>>;

struct CardRow {
    qint64 id = 0;
    std::optional<qint64> cardStatId;
    std::optional<QString> original;
    std::optional<QString> txtOriginal;
    std::optional<QString> translation;
    std::optional<QString> txtTranslation;
    std::optional<QString> transOriginal;
    std::optional<QString> transTxtOriginal;
    std::optional<QString> typeCard;
    std::optional<QString> usage;
    std::optional<QString> flags;
    std::optional<QString> genre;
    std::optional<QString> image;
    std::optional<QString> licence;
    std::optional<QString> sound;
    std::optional<QString> linkedCard;
    std::optional<QString> tags;
    std::optional<QString> category;
    std::optional<qint64> level;
    std::optional<qint64> rowIndex;
    std::optional<QString> phon;
    std::optional<QString> packId;
    std::optional<qint64> lvlSpeak;

    // Throws FormatError when `id` is missing or NULL or an integer column holds other text.
    // The texts that screens show are cut at kCardTextMaxChars (a lesson page's HTML is not).
    static CardRow fromRow(const SqlRow &row);
    // The texts whole, as stored: for code that writes them back (the card form).
    static CardRow fromStoredRow(const SqlRow &row);

    // A lesson page (its original is the page's HTML).
    bool isPage() const;

    bool operator==(const CardRow &) const = default;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
    // Column name to value, for inserts.
    SqlColumns toColumns() const;
};

struct CategoryRow {
    QString id;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> type;
    std::optional<QString> fatherCatId;
    std::optional<QString> image;
    std::optional<qint64> priority;
    std::optional<qint64> childCount;

    // The name and description are cut at kCardTextMaxChars.
    static CategoryRow fromRow(const SqlRow &row);
    static std::vector<CategoryRow> fromRows(const SqlRows &rows);

    bool operator==(const CategoryRow &) const = default;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
    SqlColumns toColumns() const;
};

size_t qHash(const CardRow &row, size_t seed = 0);
size_t qHash(const CategoryRow &row, size_t seed = 0);

} // namespace tolva
