#include "features/content/content_importer.h"

#include "core/async.h"
#include "core/database/card_search.h"
#include "core/database/schema.h"
#include "core/number_text.h"
#include "core/database/schema.h"
#include "core/log.h"
#include "core/utils/bounded_json.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace tolva {

using json = nlohmann::ordered_json;

namespace {

const QString &kRelinkStatement = schema::kRelinkCardStatsStatement;

} // namespace

// Arrays and objects nested deeper than kMaxContentDepth, and objects of more members than any
// card or category has, are refused while decoding: the recursive walks over decoded values
// (copies, dumps, texts) never see the one, and the other would cost the square of its size.
json parseContentDocument(const QByteArray &text)
{
    BoundedJson decoded = decodeBoundedJson(text.constData(), text.constData() + text.size(), kMaxContentDepth);
    switch (decoded.failure) {
    case BoundedJson::Failure::none:
        return std::move(decoded.value);
    case BoundedJson::Failure::tooDeep:
        throw ContentTooDeepError(QStringLiteral("the content is nested deeper than %1 levels").arg(kMaxContentDepth));
    case BoundedJson::Failure::tooManyMembers:
        throw ContentTooWideError(QStringLiteral("the content holds an object of more than %1 members").arg(kMaxOutsideJsonMembers));
    case BoundedJson::Failure::notJson:
        break;
    }
    throw ContentTypeError(QStringLiteral("the content is not valid JSON: ") + QString::fromStdString(decoded.reason));
}

namespace {

bool isNullish(const json *v)
{
    return !v || v->is_null() || (v->is_string() && v->get_ref<const std::string &>() == "null");
}

// The plain text form of any JSON value, in UTF-8: numbers and booleans as written, lists and
// maps in brackets.
void appendPlainText(std::string &out, const json &v)
{
    switch (v.type()) {
    case json::value_t::string:
        out += v.get_ref<const std::string &>();
        return;
    case json::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        return;
    case json::value_t::number_integer:
        out += std::to_string(v.get<qint64>());
        return;
    case json::value_t::number_unsigned:
        out += std::to_string(v.get<quint64>());
        return;
    case json::value_t::number_float:
        out += realText(v.get<double>()).toStdString();
        return;
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &e : v) {
            if (!std::exchange(first, false))
                out += ", ";
            appendPlainText(out, e);
        }
        out += ']';
        return;
    }
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[k, e] : v.items()) {
            if (!std::exchange(first, false))
                out += ", ";
            out += k;
            out += ": ";
            appendPlainText(out, e);
        }
        out += '}';
        return;
    }
    default:
        out += "null";
        return;
    }
}

} // namespace

// One value of a row, bound as is: a text points into the document or into the rows' own
// texts, never copied again on its way to SQLite.
struct ContentCell {
    enum class Kind : quint8 { Null, Integer, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    std::string_view text;

    SqlValue toSqlValue() const
    {
        switch (kind) {
        case Kind::Integer:
            return integer;
        case Kind::Text:
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        case Kind::Null:
            break;
        }
        return {};
    }
};

struct ContentRows {
    std::shared_ptr<const json> document;
    // Texts cut at their bound (logged once on the UI thread).
    size_t cutTexts = 0;
    // Texts made from other values (numbers, lists, licence objects); a deque keeps their
    // addresses while it grows.
    std::deque<std::string> madeTexts;
    std::vector<ContentCell> categories; // kCategoryWidth cells a row
    std::vector<ContentCell> cards;      // kCardWidth cells a row
    size_t categoryCount() const;
    size_t cardCount() const;
};

namespace {

// How a column reads its key.
enum class Read { Text, TextOrJson, Integer };

ContentCell textCell(const json *value, std::deque<std::string> &made)
{
    if (isNullish(value))
        return {};
    if (value->is_string())
        return {ContentCell::Kind::Text, 0, value->get_ref<const std::string &>()};
    auto &text = made.emplace_back();
    appendPlainText(text, *value);
    return {ContentCell::Kind::Text, 0, text};
}

ContentCell textOrJsonCell(const json *value, std::deque<std::string> &made)
{
    if (value && (value->is_array() || value->is_object()))
        return {ContentCell::Kind::Text, 0, made.emplace_back(value->dump())};
    return textCell(value, made);
}

ContentCell integerCell(const json *value)
{
    if (isNullish(value))
        return {};
    auto integer = [](qint64 n) { return ContentCell{ContentCell::Kind::Integer, n, {}}; };
    switch (value->type()) {
    case json::value_t::number_integer:
        return integer(value->get<qint64>());
    case json::value_t::number_unsigned: {
        const quint64 n = value->get<quint64>();
        if (n > quint64(std::numeric_limits<qint64>::max()))
            throw ContentRangeError(QStringLiteral("the integer %1 is past the 64-bit range").arg(n));
        return integer(qint64(n));
    }
    case json::value_t::number_float: {
        // Truncated toward zero; only reals whose whole part a 64-bit integer holds.
        const double d = value->get<double>();
        if (!(d >= -0x1p63 && d < 0x1p63)) // NaN fails both
            throw ContentRangeError(QStringLiteral("the number %1 is not a 64-bit integer").arg(realText(d)));
        return integer(qint64(std::trunc(d)));
    }
    case json::value_t::string:
        if (const auto n = parseIntegerText(std::string_view(value->get_ref<const std::string &>())))
            return integer(*n);
        return {};
    default:
        return {};
    }
}

ContentCell cellOf(const json *value, Read read, std::deque<std::string> &made)
{
    switch (read) {
    case Read::Text:
        return textCell(value, made);
    case Read::TextOrJson:
        return textOrJsonCell(value, made);
    case Read::Integer:
        return integerCell(value);
    }
    return {};
}

struct Column {
    const char *name;
    Read read;
};

// The columns the import writes, in the order of their statements' parameters.
constexpr Column kCardColumns[] = {
    {"id", Read::Integer},
    {"original", Read::Text},
    {"txt_original", Read::Text},
    {"translation", Read::Text},
    {"txt_translation", Read::Text},
    {"trans_original", Read::Text},
    {"trans_txt_original", Read::Text},
    {"typeCard", Read::Text},
    {"usage", Read::Text},
    {"flags", Read::Text},
    {"genre", Read::Text},
    {"image", Read::Text},
    {"licence", Read::TextOrJson},
    {"sound", Read::Text},
    {"linked_card", Read::Text},
    {"tags", Read::Text},
    {"category", Read::Text},
    {"level", Read::Integer},
    {"row", Read::Integer},
    {"phon", Read::Text},
    {"pack_id", Read::Text},
    {"lvlSpeak", Read::Integer},
};
constexpr Column kCategoryColumns[] = {
    {"id", Read::Text},    {"name", Read::Text},          {"description", Read::Text},
    {"type", Read::Text},  {"father_cat_id", Read::Text}, {"image", Read::Text},
    {"priority", Read::Integer}, {"child_count", Read::Integer},
};
constexpr size_t kCardWidth = std::size(kCardColumns);
constexpr size_t kCategoryWidth = std::size(kCategoryColumns);

template <size_t N>
constexpr size_t columnIndex(const Column (&columns)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (columns[i].name == name)
            return i;
    return N;
}
constexpr size_t kCardOriginal = columnIndex(kCardColumns, "original");
constexpr size_t kCardType = columnIndex(kCardColumns, "typeCard");
static_assert(kCardOriginal < kCardWidth && kCardType < kCardWidth);

// The text cut at `max` bytes, never inside a UTF-8 sequence nor inside a tag.
std::string_view cutText(std::string_view text, size_t max)
{
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    std::string_view kept = text.substr(0, end);
    const size_t open = kept.rfind('<');
    if (open != std::string_view::npos && kept.find('>', open) == std::string_view::npos)
        kept = kept.substr(0, open);
    return kept;
}

// The text cells of a row from `first` on: none may hold a NUL; each is cut at its bound.
void boundTexts(ContentCell *row, size_t width, size_t first, const std::function<size_t(size_t)> &maxOf, const QString &what,
                size_t &cut)
{
    for (size_t i = first; i < width; ++i) {
        ContentCell &cell = row[i];
        if (cell.kind != ContentCell::Kind::Text)
            continue;
        if (cell.text.find('\0') != std::string_view::npos)
            throw ContentRefusedError(what + QStringLiteral(" : un texte contient le caractère NUL"));
        const size_t max = maxOf(i);
        if (cell.text.size() > max) {
            cell.text = cutText(cell.text, max);
            ++cut;
        }
    }
}

bool isPageType(const ContentCell &type)
{
    return type.kind == ContentCell::Kind::Text && (type.text == "PAGE" || type.text == "PAGE_GEN" || type.text == "PAGE_FULL");
}

// A card's id must be one of the course's: above 0 and below the learner's own cards (the
// row kUserIdBase is their marker).
void checkCardRow(ContentCell *row, size_t &cut)
{
    const qint64 id = row[0].integer;
    const QString what = QStringLiteral("carte ") + QString::number(id);
    if (id <= 0 || id >= kUserIdBase)
        throw ContentRefusedError(what + QStringLiteral(" : identifiant hors de la plage du cours (1 à %1)").arg(kUserIdBase - 1));
    const bool page = isPageType(row[kCardType]);
    boundTexts(row, kCardWidth, 1, [page](size_t i) { return page && i == kCardOriginal ? kContentPageMaxBytes : kContentTextMaxBytes; },
               what, cut);
}

// A category's id is a text; one that reads as a number must lie in the course's range too.
void checkCategoryRow(ContentCell *row, size_t &cut)
{
    const std::string_view id = row[0].text;
    const QString what = QStringLiteral("catégorie ") + QString::fromUtf8(id.data(), qsizetype(std::min<size_t>(id.size(), 40)));
    if (id.find('\0') != std::string_view::npos || id.size() > kContentTextMaxBytes)
        throw ContentRefusedError(what + QStringLiteral(" : identifiant illisible"));
    if (const auto n = parseIntegerText(id); n && (*n <= 0 || *n >= kUserIdBase))
        throw ContentRefusedError(what + QStringLiteral(" : identifiant hors de la plage du cours (1 à %1)").arg(kUserIdBase - 1));
    boundTexts(row, kCategoryWidth, 1, [](size_t) { return kContentTextMaxBytes; }, what, cut);
}

// Reads the rows of one table: each member of an object is looked up once by its key (the
// columns that key feeds), instead of searching the object once per column.
class RowReader {
public:
    template <size_t N>
    RowReader(const Column (&columns)[N], std::vector<std::string> keys)
        : _columns(columns)
        , _width(N)
        , _keys(std::move(keys))
    {
        for (size_t i = 0; i < N; ++i)
            _columnsOfKey[_keys[i]].push_back(i);
    }
    // The map's keys view the strings of `_keys`: a copy would view the original's.
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Appends the row of `object`; ContentNullValueError when it has no id.
    void read(const json &object, std::vector<ContentCell> &cells, std::deque<std::string> &made, const char *what) const
    {
        const size_t at = cells.size();
        cells.resize(at + _width);
        ContentCell *row = cells.data() + at;
        for (const auto &[key, value] : object.items()) {
            const auto it = _columnsOfKey.find(key);
            if (it == _columnsOfKey.end())
                continue;
            for (const size_t i : it->second)
                row[i] = cellOf(&value, _columns[i].read, made);
        }
        if (row[0].kind == ContentCell::Kind::Null)
            throw ContentNullValueError(QString::fromLatin1(what));
    }

    template <class Companion>
    Companion companion(const std::vector<ContentCell> &cells) const
    {
        Companion c;
        for (size_t i = 0; i < _width; ++i)
            c.set(QLatin1String(_columns[i].name), cells[i].toSqlValue());
        return c;
    }

private:
    const Column *_columns;
    size_t _width;
    std::vector<std::string> _keys;
    std::unordered_map<std::string_view, std::vector<size_t>> _columnsOfKey;
};

// The document key of each card column: the language texts under keys built from L and T, the
// others under the column's own name.
RowReader cardReader(const QString &learned, const QString &translation)
{
    const std::string L = learned.toStdString(), T = translation.toStdString();
    std::vector<std::string> keys;
    for (const auto &c : kCardColumns)
        keys.emplace_back(c.name);
    keys[1] = L;
    keys[2] = "txt_" + L;
    keys[3] = T;
    keys[4] = "txt_" + T;
    keys[5] = "trans_" + L;
    keys[6] = "trans_txt_" + L;
    return RowReader(kCardColumns, std::move(keys));
}

RowReader categoryReader(const QString &translation)
{
    const std::string T = translation.toStdString();
    std::vector<std::string> keys;
    for (const auto &c : kCategoryColumns)
        keys.emplace_back(c.name);
    keys[1] = "name_" + T;
    keys[2] = "txt_" + T;
    return RowReader(kCategoryColumns, std::move(keys));
}

template <size_t N>
QString insertOrIgnore(const char *table, const Column (&columns)[N])
{
    QStringList names, marks;
    for (const auto &c : columns) {
        names.append(QLatin1Char('"') + QLatin1String(c.name) + QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

const QString &cardInsert()
{
    static const QString sql = insertOrIgnore("card", kCardColumns);
    return sql;
}

const QString &categoryInsert()
{
    static const QString sql = insertOrIgnore("category", kCategoryColumns);
    return sql;
}

// Worker thread: row `row` of `cells` onto the statement's parameters.
void bindRow(sqlite3_stmt *statement, const std::vector<ContentCell> &cells, size_t width, size_t row)
{
    const ContentCell *cell = cells.data() + row * width;
    for (int i = 0; i < int(width); ++i, ++cell) {
        int rc = SQLITE_OK;
        switch (cell->kind) {
        case ContentCell::Kind::Null:
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case ContentCell::Kind::Integer:
            rc = sqlite3_bind_int64(statement, i + 1, cell->integer);
            break;
        case ContentCell::Kind::Text:
            rc = sqlite3_bind_text64(statement, i + 1, cell->text.data(), cell->text.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            throw StateError(QStringLiteral("content value not bound: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

// The objects of "cards" or "categories"; other elements are skipped.
std::vector<const json *> objectsOf(const json &document, const char *key)
{
    std::vector<const json *> out;
    auto it = document.find(key);
    if (it == document.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw ContentTypeError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    out.reserve(it->size());
    for (const auto &e : *it)
        if (e.is_object())
            out.push_back(&e);
    return out;
}

} // namespace

size_t ContentRows::categoryCount() const
{
    return categories.size() / kCategoryWidth;
}

size_t ContentRows::cardCount() const
{
    return cards.size() / kCardWidth;
}

std::optional<qint64> extractContentExportDate(const QByteArray &text)
{
    // Only the neighbourhood of each "export_date" is looked at: content files are large.
    static const QRegularExpression pattern(QStringLiteral("^\"export_date\"\\s*:\\s*\"?(\\d+)\"?"));
    static const QByteArray key = QByteArrayLiteral("\"export_date\"");
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const auto match = pattern.match(QString::fromUtf8(text.mid(at, 256)));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 stamp = match.captured(1).toLongLong(&ok);
        return ok ? std::optional<qint64>(stamp) : std::nullopt;
    }
    return std::nullopt;
}

ContentImporter::ContentImporter(AppDatabasePtr db, QString learnedLanguage, QString translationLanguage)
    : _db(std::move(db))
    , _learned(std::move(learnedLanguage))
    , _translation(std::move(translationLanguage))
{
}

CardsCompanion ContentImporter::mapCard(const json &card) const
{
    const RowReader reader = cardReader(_learned, _translation);
    std::vector<ContentCell> cells;
    std::deque<std::string> made;
    reader.read(card, cells, made, "card without an integer id");
    return reader.companion<CardsCompanion>(cells);
}

CategoriesCompanion ContentImporter::mapCategory(const json &category) const
{
    const RowReader reader = categoryReader(_translation);
    std::vector<ContentCell> cells;
    std::deque<std::string> made;
    reader.read(category, cells, made, "category without an id");
    return reader.companion<CategoriesCompanion>(cells);
}

// Everything is mapped before anything is written.
std::shared_ptr<const ContentRows> ContentImporter::rowsOf(const json &document, std::shared_ptr<const json> owner) const
{
    if (!document.is_object())
        throw ContentTypeError(QStringLiteral("the content document is not an object"));
    const auto cards = objectsOf(document, "cards");
    const auto categories = objectsOf(document, "categories");
    auto rows = std::make_shared<ContentRows>();
    rows->document = std::move(owner);
    const RowReader categoryRows = categoryReader(_translation);
    rows->categories.reserve(categories.size() * kCategoryWidth);
    for (const auto *c : categories) {
        categoryRows.read(*c, rows->categories, rows->madeTexts, "category without an id");
        checkCategoryRow(rows->categories.data() + rows->categories.size() - kCategoryWidth, rows->cutTexts);
    }
    const RowReader cardRows = cardReader(_learned, _translation);
    rows->cards.reserve(cards.size() * kCardWidth);
    for (const auto *c : cards) {
        cardRows.read(*c, rows->cards, rows->madeTexts, "card without an integer id");
        checkCardRow(rows->cards.data() + rows->cards.size() - kCardWidth, rows->cutTexts);
    }
    return rows;
}

namespace {
// UI thread (the log is not shared between threads).
void logContentRefusal(const ContentRefusedError &refused)
{
    logWarn(QStringLiteral("content"), QStringLiteral("Contenu refusé : ") + refused.text());
}

// Worker thread. A document that lacks most of the course's installed cards is no update of
// that course (a one-card document once replaced 847 cards): the installed content stays.
void refuseShrinking(StatementExecutor &ex, const ContentRows &rows)
{
    std::unordered_set<qint64> incoming;
    incoming.reserve(rows.cardCount());
    for (size_t r = 0; r < rows.cardCount(); ++r)
        incoming.insert(rows.cards[r * kCardWidth].integer);
    qint64 installed = 0, missing = 0;
    for (const SqlRow &row : ex.select(QStringLiteral("SELECT id FROM card WHERE id < ?"), {kUserIdBase})) {
        ++installed;
        if (!incoming.contains(row.intValue(QStringLiteral("id"))))
            ++missing;
    }
    if (missing * 2 > installed)
        throw ContentRefusedError(QStringLiteral("la mise à jour retirerait %1 des %2 cartes installées : contenu installé conservé")
                                      .arg(missing)
                                      .arg(installed));
}
} // namespace

// One job on the database worker, all or nothing: each statement is prepared once and bound
// once per row, straight from the rows. The rows (and the document they point into) are moved
// along, never copied, and freed on the worker.
QCoro::Task<void> ContentImporter::write(std::shared_ptr<const ContentRows> rows, Write how) const
{
    std::function<std::monostate(StatementExecutor &)> body = [rows = std::move(rows), how](StatementExecutor &ex) {
        ex.atomically([&] {
            if (how == Write::Replace || how == Write::Update) {
                if (rows->cardCount() == 0 && !ex.select(QStringLiteral("SELECT 1 FROM card LIMIT 1")).empty())
                    throw ContentWithoutCardsError(QStringLiteral("the content document holds no card: the installed content is kept"));
                if (how == Write::Update)
                    refuseShrinking(ex, *rows);
                ex.execute(QStringLiteral("DELETE FROM card"));
                ex.execute(QStringLiteral("DELETE FROM category"));
            }
            ex.executeForEachRow(categoryInsert(), rows->categoryCount(), [&](sqlite3_stmt *statement, size_t row) {
                bindRow(statement, rows->categories, kCategoryWidth, row);
            });
            ex.executeForEachRow(cardInsert(), rows->cardCount(), [&](sqlite3_stmt *statement, size_t row) {
                bindRow(statement, rows->cards, kCardWidth, row);
            });
            if (how != Write::Import)
                ex.execute(kRelinkStatement);
            // The search's folded copy of the new texts, in the same transaction.
            refreshCardSearch(ex);
        });
        return std::monostate{};
    };
    auto connection = _db->connection();
    auto writing = connection->run<std::monostate>(0, std::move(body));
    try {
        co_await writing;
    } catch (const ContentRefusedError &refused) {
        logContentRefusal(refused);
        throw;
    }
}

namespace {
// Runs `work` on a pool thread and hands its rows over through a slot of their own: a future
// keeps a copy of its result for as long as it lives, and the last owner of the rows must be
// the worker that writes them, not the UI thread.
QCoro::Task<std::shared_ptr<const ContentRows>> rowsOffThread(std::function<std::shared_ptr<const ContentRows>()> work)
{
    auto slot = std::make_shared<std::shared_ptr<const ContentRows>>();
    try {
        co_await runOffThread([work = std::move(work), slot] { *slot = work(); });
    } catch (const ContentRefusedError &refused) {
        logContentRefusal(refused);
        throw;
    }
    if (const size_t cut = (*slot)->cutTexts)
        logWarn(QStringLiteral("content"), QStringLiteral("Contenu : %1 texte(s) coupé(s) à leur longueur maximale").arg(cut));
    co_return std::move(*slot);
}
} // namespace

QCoro::Task<void> ContentImporter::importContent(const json &document) const
{
    const json *doc = &document; // the caller keeps the document alive while awaiting
    auto rows = co_await rowsOffThread([self = *this, doc] { return self.rowsOf(*doc, nullptr); });
    if (rows->cardCount() == 0 && rows->categoryCount() == 0)
        co_return;
    co_await write(std::move(rows), Write::Import);
}

// Decoding and mapping on a pool thread; the document is freed with the rows, on the worker.
QCoro::Task<std::shared_ptr<const ContentRows>> ContentImporter::decode(QByteArray text) const
{
    return rowsOffThread([self = *this, text] {
        auto document = std::make_shared<const json>(parseContentDocument(text));
        return self.rowsOf(*document, document);
    });
}

QCoro::Task<void> ContentImporter::importContentText(QByteArray text, bool relink) const
{
    auto rows = co_await decode(std::move(text));
    if (!relink && rows->cardCount() == 0 && rows->categoryCount() == 0)
        co_return;
    co_await write(std::move(rows), relink ? Write::ImportAndRelink : Write::Import);
}

QCoro::Task<void> ContentImporter::replaceContentText(QByteArray text, ContentReplacement how) const
{
    auto rows = co_await decode(std::move(text));
    co_await write(std::move(rows), how == ContentReplacement::update ? Write::Update : Write::Replace);
}

QCoro::Task<void> ContentImporter::clearContent() const
{
    co_await _db->customStatement(QStringLiteral("DELETE FROM card"));
    co_await _db->customStatement(QStringLiteral("DELETE FROM category"));
}

QCoro::Task<void> ContentImporter::relinkCardStats() const
{
    // The relink rewrote every linked card (and announced the cards as changed, so that every
    // screen read them again) at each start: on a course of 100,000 cards, most of the start.
    if (!(co_await _db->customSelect(schema::kUnlinkedCardStatStatement)).empty())
        co_await _db->customStatement(kRelinkStatement);
}

} // namespace tolva
