/*
 * Maps rows of the card and category tables to CardRow and CategoryRow and back again. One
 * descriptor table per row type gives each field's print and JSON name, its column and a pointer
 * to either a text member or an integer member. The templates read, print, serialise, list insert
 * columns and hash by walking that table in order, so an entry added to the table reaches all
 * five. The id is handled apart from the table in each method, because it must be present and its
 * type differs between the two rows. Reading wraps each FormatError with the column's name, and
 * fromRow then caps the texts that screens show.
 */
#include "features/cards/card_row.h"

#include "core/errors.h"
#include "core/utils/html_text.h"

#include <QHash>
#include <QStringList>

namespace tolva {

namespace {

// Field name, column name and member, for each field in order; one table drives reading,
// printing, JSON and columns.
template <class Row>
struct Field {
    // Name used by toString and as the JSON key.
    const char *field;
    // Column read from and written to.
    const char *column;
    // Exactly one of text and integer is set per entry; the templates test text first and
    // otherwise dereference integer without a check.
    std::optional<QString> Row::*text = nullptr;
    std::optional<qint64> Row::*integer = nullptr;
};

// The texts that screens show, bounded as they are read.
std::optional<QString> CardRow::*const kShownCardTexts[] = {
    &CardRow::original,         &CardRow::txtOriginal, &CardRow::translation, &CardRow::txtTranslation,
    &CardRow::transOriginal,    &CardRow::transTxtOriginal, &CardRow::usage,  &CardRow::genre,
    &CardRow::licence,          &CardRow::phon,
};

using CardField = Field<CardRow>;
// This order is the order of toString, toJson and toColumns; names and columns differ where the
// schema uses snake case, so rowIndex comes from the column "row".
const CardField kCardFields[] = {
    {"cardStatId", "card_stat_id", nullptr, &CardRow::cardStatId},
    {"original", "original", &CardRow::original},
    {"txtOriginal", "txt_original", &CardRow::txtOriginal},
    {"translation", "translation", &CardRow::translation},
    {"txtTranslation", "txt_translation", &CardRow::txtTranslation},
    {"transOriginal", "trans_original", &CardRow::transOriginal},
    {"transTxtOriginal", "trans_txt_original", &CardRow::transTxtOriginal},
    {"typeCard", "typeCard", &CardRow::typeCard},
    {"usage", "usage", &CardRow::usage},
    {"flags", "flags", &CardRow::flags},
    {"genre", "genre", &CardRow::genre},
    {"image", "image", &CardRow::image},
    {"licence", "licence", &CardRow::licence},
    {"sound", "sound", &CardRow::sound},
    {"linkedCard", "linked_card", &CardRow::linkedCard},
    {"tags", "tags", &CardRow::tags},
    {"category", "category", &CardRow::category},
    {"level", "level", nullptr, &CardRow::level},
    {"rowIndex", "row", nullptr, &CardRow::rowIndex},
    {"phon", "phon", &CardRow::phon},
    {"packId", "pack_id", &CardRow::packId},
    {"lvlSpeak", "lvlSpeak", nullptr, &CardRow::lvlSpeak},
};

using CategoryField = Field<CategoryRow>;
// Same shape for categories; id is not listed because it is text here and must be present.
const CategoryField kCategoryFields[] = {
    {"name", "name", &CategoryRow::name},
    {"description", "description", &CategoryRow::description},
    {"type", "type", &CategoryRow::type},
    {"fatherCatId", "father_cat_id", &CategoryRow::fatherCatId},
    {"image", "image", &CategoryRow::image},
    {"priority", "priority", nullptr, &CategoryRow::priority},
    {"childCount", "child_count", nullptr, &CategoryRow::childCount},
};

template <class Row, size_t N>
void readFields(Row &out, const SqlRow &row, const Field<Row> (&fields)[N])
{
    // A FormatError from one column is thrown again with the column's name in front, so the
    // message shows which column was bad; other exceptions pass through unchanged.
    for (const auto &f : fields) {
        const QString column = QString::fromLatin1(f.column);
        try {
            if (f.text)
                out.*f.text = row.optText(column);
            else
                out.*f.integer = row.optInt(column);
        } catch (const FormatError &e) {
            throw FormatError(QStringLiteral("colonne %1 : %2").arg(column, e.text()));
        }
    }
}

template <class Row, size_t N>
QString printFields(const char *name, const QString &id, const Row &row, const Field<Row> (&fields)[N])
{
    // Gives text like "CardRow(id: 7, cardStatId: null, original: chat, ...)", where an absent
    // value prints as null.
    QStringList parts{QStringLiteral("id: ") + id};
    for (const auto &f : fields) {
        QString v = QStringLiteral("null");
        // The text pointer is tested first; an empty optional in either case stays "null".
        if (f.text && row.*f.text)
            v = *(row.*f.text);
        else if (f.integer && row.*f.integer)
            v = QString::number(*(row.*f.integer));
        parts.append(QString::fromLatin1(f.field) + QStringLiteral(": ") + v);
    }
    return QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class Row, size_t N>
void jsonFields(nlohmann::ordered_json &j, const Row &row, const Field<Row> (&fields)[N])
{
    for (const auto &f : fields) {
        // operator[] creates each key in table order on the ordered_json, so every field appears
        // in that order, null when absent.
        auto &slot = j[f.field];
        if (f.text && row.*f.text)
            slot = (row.*f.text)->toStdString();
        else if (f.integer && row.*f.integer)
            slot = *(row.*f.integer);
        else
            slot = nullptr;
    }
}

template <class Row, size_t N>
void columnFields(SqlColumns &c, const Row &row, const Field<Row> (&fields)[N])
{
    for (const auto &f : fields) {
        const QString column = QString::fromLatin1(f.column);
        // An absent value still gets its column, as a SqlValue made from the empty optional, so an
        // insert always names every column.
        if (f.text)
            c.emplace_back(column, SqlValue(row.*f.text));
        else
            c.emplace_back(column, SqlValue(row.*f.integer));
    }
}

template <class Row, size_t N>
size_t hashFields(size_t seed, const Row &row, const Field<Row> (&fields)[N])
{
    for (const auto &f : fields) {
        // An absent value hashes as a fixed constant and the presence flag is mixed in as well, so
        // an absent field and a present one whose hash equals that constant still hash
        // differently.
        if (f.text)
            seed = qHashMulti(seed, row.*f.text ? qHash(*(row.*f.text)) : 0x9e37u, bool(row.*f.text));
        else
            seed = qHashMulti(seed, row.*f.integer ? ::qHash(*(row.*f.integer)) : 0x9e37u, bool(row.*f.integer));
    }
    return seed;
}

} // namespace

CardRow CardRow::fromStoredRow(const SqlRow &row)
{
    CardRow card;
    // Read apart from the table because it must be present: a NULL id throws and is never left at
    // 0.
    const auto id = row.optInt(QStringLiteral("id"));
    if (!id)
        throw FormatError(QStringLiteral("CardRow : id absent ou NULL"));
    card.id = *id;
    readFields(card, row, kCardFields);
    return card;
}

CardRow CardRow::fromRow(const SqlRow &row)
{
    CardRow card = fromStoredRow(row);
    // Only the listed texts are capped, in place; sound, image, tags and the other fields stay
    // whole.
    for (const auto member : kShownCardTexts) {
        // A lesson page's HTML is bounded block by block where the page is built.
        if (member == &CardRow::original && card.isPage())
            continue;
        auto &text = card.*member;
        if (text)
            text = capCardHtml(std::move(*text));
    }
    return card;
}

bool CardRow::isPage() const
{
    // An absent typeCard is unequal to each of the three, so it is not a page.
    return typeCard == QStringLiteral("PAGE") || typeCard == QStringLiteral("PAGE_GEN") || typeCard == QStringLiteral("PAGE_FULL");
}

QString CardRow::toString() const
{
    return printFields("CardRow", QString::number(id), *this, kCardFields);
}

nlohmann::ordered_json CardRow::toJson() const
{
    nlohmann::ordered_json j;
    // Set first, so id leads the object's keys.
    j["id"] = id;
    jsonFields(j, *this, kCardFields);
    return j;
}

SqlColumns CardRow::toColumns() const
{
    // The id column comes first, then the table's columns in order.
    SqlColumns c{{QStringLiteral("id"), SqlValue(id)}};
    columnFields(c, *this, kCardFields);
    return c;
}

CategoryRow CategoryRow::fromRow(const SqlRow &row)
{
    CategoryRow category;
    // Category ids are text; a missing or NULL one throws.
    const auto id = row.optText(QStringLiteral("id"));
    if (!id)
        throw FormatError(QStringLiteral("CategoryRow : id absent ou NULL"));
    category.id = *id;
    readFields(category, row, kCategoryFields);
    // Only name and description are capped; type, parent id and image stay whole.
    for (auto *text : {&category.name, &category.description}) {
        if (*text)
            *text = capShownText(std::move(**text));
    }
    return category;
}

std::vector<CategoryRow> CategoryRow::fromRows(const SqlRows &rows)
{
    std::vector<CategoryRow> categories;
    // A bad row throws out of the loop, so no partial list is returned.
    categories.reserve(rows.size());
    for (const auto &r : rows)
        categories.push_back(fromRow(r));
    return categories;
}

QString CategoryRow::toString() const
{
    return printFields("CategoryRow", id, *this, kCategoryFields);
}

nlohmann::ordered_json CategoryRow::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id.toStdString();
    jsonFields(j, *this, kCategoryFields);
    return j;
}

SqlColumns CategoryRow::toColumns() const
{
    SqlColumns c{{QStringLiteral("id"), SqlValue(id)}};
    columnFields(c, *this, kCategoryFields);
    return c;
}

size_t qHash(const CardRow &row, size_t seed)
{
    // The id seeds the field hash, so rows that differ only by id hash differently, in line with
    // the defaulted operator==, which compares every member.
    return hashFields(qHashMulti(seed, row.id), row, kCardFields);
}

size_t qHash(const CategoryRow &row, size_t seed)
{
    return hashFields(qHashMulti(seed, row.id), row, kCategoryFields);
}

} // namespace tolva
