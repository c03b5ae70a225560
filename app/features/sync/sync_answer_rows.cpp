/*
 * Decodes an exchange answer in one SAX pass into a SyncAnswer. Members outside "data" become JSON
 * in head. Each synchronised table's list becomes a SyncAnswerRows of cells, and any other part of
 * the data is parsed against the bounds and dropped. A stack of frames records what each open
 * container is, and the key, scalar, open and close callbacks act on the top frame. A
 * SyncAnswerRows keeps each name once, the cells in row order with _starts marking each row's
 * range, and strings and nested JSON in one text buffer, rebuilding a value only when it is read.
 * The remaining functions drop rows, walk keyed rows, and build answers that keep only the lists'
 * lengths.
 */
#include "features/sync/sync_answer_rows.h"

#include "core/utils/bounded_json.h"

#include <cstring>
#include <limits>
#include <unordered_map>

namespace tolva {

using Json = nlohmann::ordered_json;

SyncAnswerRows::SyncAnswerRows(const char *keyColumn)
    : _keyColumn(keyColumn)
{
}

Json SyncAnswerRows::valueOf(const Cell &cell) const
{
    switch (cell.kind) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return cell.boolean;
    case Kind::integer:
        return cell.integer;
    case Kind::unsignedInteger:
        return cell.unsignedInteger;
    case Kind::real:
        return cell.real;
    case Kind::text:
        return std::string(_texts, cell.text.offset, cell.text.length);
    case Kind::json:
        // The text was produced by dump in close, so parsing it back yields the nested list or
        // object.
        return Json::parse(_texts.begin() + cell.text.offset, _texts.begin() + cell.text.offset + cell.text.length);
    }
    return nullptr;
}

Json SyncAnswerRows::json(size_t row) const
{
    Json out = Json::object();
    // The names of a row are distinct: appended without the ordered map's search.
    auto &members = static_cast<Json::object_t::Container &>(out.get_ref<Json::object_t &>());
    members.reserve(memberCount(row));
    for (auto c = _starts[row]; c < _starts[row + 1]; ++c)
        members.emplace_back(_columns[_cells[c].column], valueOf(_cells[c]));
    return out;
}

std::optional<QString> SyncAnswerRows::keyText(size_t row) const
{
    for (auto c = _starts[row]; c < _starts[row + 1]; ++c) {
        // Each name has at most one cell per row, so the first match is the only one.
        if (_columns[_cells[c].column] == _keyColumn)
            return syncKeyText(valueOf(_cells[c]));
    }
    return std::nullopt;
}

void SyncAnswerRows::leaveOut(const std::vector<bool> &rows)
{
    // The cells move down in place; the texts of the rows left out stay unread in the buffer.
    std::vector<std::uint32_t> starts{0};
    size_t cell = 0;
    for (size_t row = 0; row < size(); ++row) {
        // Flags missing past the end of `rows` count as kept. For 3 rows and flags {false, true},
        // row 1 is dropped, rows 0 and 2 stay, and _listSize falls by one.
        if (row < rows.size() && rows[row]) {
            --_listSize;
            continue;
        }
        for (auto c = _starts[row]; c < _starts[row + 1]; ++c)
            _cells[cell++] = _cells[c];
        starts.push_back(std::uint32_t(cell));
    }
    _cells.resize(cell);
    _starts = std::move(starts);
}

void SyncKeyedRows::Iterator::settle()
{
    _entry.reset();
    const SyncAnswerRows *rows = _range->_rows;
    // Moves on to the next row that `left` does not name and that has a key. When none remains,
    // _row equals size() and _entry stays empty, which matches end(), since != compares only the
    // row index.
    for (; rows && _row < rows->size(); ++_row) {
        const SyncAnswerRow row(rows, _row);
        if (_range->_left && _range->_left(row))
            continue;
        if (auto key = rows->keyText(_row)) {
            _entry = Entry{std::move(*key), row};
            return;
        }
    }
}

std::optional<SyncAnswerRow> SyncKeyedRows::find(const QString &key) const
{
    // Goes through the view, so rows that `left` names are skipped and the first keyed match is
    // returned.
    for (const auto &[k, row] : *this) {
        if (k == key)
            return row;
    }
    return std::nullopt;
}

const SyncAnswerRows *SyncAnswer::rows(const QString &table) const
{
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        if (table == QLatin1String(kSyncTables[i].name))
            return tables[i] ? &*tables[i] : nullptr;
    }
    return nullptr;
}

std::shared_ptr<const SyncAnswer> SyncAnswer::withoutRows() const
{
    auto out = std::make_shared<SyncAnswer>();
    out->head = head;
    out->dataHeld = dataHeld;
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        if (tables[i]) {
            // Each list is rebuilt empty with only its length copied, so listSize stays while
            // size() becomes 0.
            out->tables[i].emplace(kSyncTables[i].key);
            out->tables[i]->_listSize = tables[i]->_listSize;
        }
    }
    return out;
}

// Reads the answer's events straight into a SyncAnswer: the members outside "data" as JSON, the
// rows of the synchronised tables' lists as cells, anything else in the data checked and passed.
// The bounds of decodeBoundedJson hold (nesting, members per object), and as there a member given
// twice keeps its last value.
class SyncAnswerDecoder {
public:
    explicit SyncAnswerDecoder(SyncAnswer &out)
        : _out(out)
    {
    }

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return scalar(Json(v)); }
    bool string(Json::string_t &v) { return scalar(Json(std::move(v))); }
    // Returning false from any callback makes sax_parse fail the whole decode.
    bool binary(Json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t &name)
    {
        Frame &top = _open.back();
        // Members are counted in every open container, rows and skipped parts included. One member
        // past kMaxOutsideJsonMembers rejects the answer.
        if (++top.members > kMaxOutsideJsonMembers)
            return false;
        switch (top.where) {
        case Where::data:
            _out.dataHeld = true;
            _key = std::move(name);
            break;
        case Where::root:
            _key = std::move(name);
            break;
        case Where::row:
            // In a row, a name selects its column, and a new name is added to the table on first
            // sight.
            _column = column(name);
            break;
        case Where::value:
            // operator[] creates or reuses the member's slot, and the next value fills it through
            // place, so a repeated name keeps its last value.
            _slot = &(*top.container)[std::move(name)];
            break;
        case Where::table:
        case Where::skip:
            break;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }

private:
    // What an open container is: the answer, its data, a table's list, a row, a value being
    // built (outside the data, or a row's list or object), or something no rule reads.
    enum class Where { root, data, table, row, value, skip };
    struct Frame {
        Where where;
        Json *container = nullptr; // Where::value
        std::size_t members = 0;
    };
    using Cell = SyncAnswerRows::Cell;
    using Kind = SyncAnswerRows::Kind;

    bool scalar(Json &&v)
    {
        if (_open.empty())
            return false; // not an object
        switch (_open.back().where) {
        case Where::root:
            // Each "data" member clears the tables first, so a later "data" replaces an earlier
            // one, and a scalar "data" leaves no tables.
            if (_key == "data")
                clearTables();
            else
                _out.head[_key] = std::move(v);
            break;
        case Where::data:
            if (const int t = tableIndex(); t >= 0)
                _out.tables[size_t(t)].reset();
            break;
        case Where::table:
            // A scalar element counts toward the list's length but is not a row.
            ++rows()._listSize;
            break;
        case Where::row:
            return setCell(cellOf(std::move(v)));
        case Where::value:
            place(std::move(v));
            break;
        case Where::skip:
            break;
        }
        return true;
    }

    bool open(Json::value_t type)
    {
        if (int(_open.size()) >= kMaxOutsideJsonDepth)
            return false;
        const bool object = type == Json::value_t::object;
        if (_open.empty()) {
            if (!object)
                return false;
            _open.push_back({Where::root});
            return true;
        }
        switch (_open.back().where) {
        case Where::root:
            if (_key == "data") {
                clearTables();
                // A "data" that is a list is only checked: no tables and no dataHeld.
                _open.push_back({object ? Where::data : Where::skip});
            } else {
                Json &slot = _out.head[_key];
                slot = Json(type);
                _open.push_back({Where::value, &slot});
            }
            return true;
        case Where::data:
            if (const int t = tableIndex(); t >= 0) {
                _out.tables[size_t(t)].reset();
                // A table name with an object value stays cleared and is only checked.
                if (!object) {
                    _table = size_t(t);
                    _out.tables[_table].emplace(kSyncTables[_table].key);
                    // Names and last-cell positions belong to one table, so they start again for
                    // each list.
                    _columns.clear();
                    _lastCell.clear();
                    _open.push_back({Where::table});
                    return true;
                }
            }
            _open.push_back({Where::skip});
            return true;
        case Where::table:
            ++rows()._listSize;
            // Only object elements become rows. Any other container is still counted and checked.
            _open.push_back({object ? Where::row : Where::skip});
            return true;
        case Where::row:
            // A list or an object inside a row is built as JSON and then stored as text when it
            // closes.
            _built = Json(type);
            _open.push_back({Where::value, &_built});
            return true;
        case Where::value:
            _open.push_back({Where::value, place(Json(type))});
            return true;
        case Where::skip:
            _open.push_back({Where::skip});
            return true;
        }
        return false;
    }

    bool close()
    {
        const Where where = _open.back().where;
        _open.pop_back();
        if (where == Where::row) {
            // Closing a row ends its cell range. This is also why, while a row is open,
            // _starts.size() is the row's index plus one.
            rows()._starts.push_back(std::uint32_t(rows()._cells.size()));
        } else if (where == Where::value && !_open.empty() && _open.back().where == Where::row) {
            // A list or an object in a row is kept as its JSON text.
            Cell cell;
            cell.kind = Kind::json;
            // Fails the decode when the text buffer would pass the 32-bit offsets.
            const bool stored = storeText(cell, _built.dump());
            _built = Json();
            return stored && setCell(cell);
        }
        return true;
    }

    // Where a value inside a value being built goes: the end of the open list or the member just
    // named. A container's address stays valid while it is open: nothing is added to its parent.
    Json *place(Json &&v)
    {
        Json &top = *_open.back().container;
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *_slot = std::move(v);
        return _slot;
    }

    int tableIndex() const
    {
        for (size_t i = 0; i < kSyncTables.size(); ++i) {
            if (_key == kSyncTables[i].name)
                return int(i);
        }
        return -1;
    }

    void clearTables()
    {
        _out.dataHeld = false;
        for (auto &t : _out.tables)
            t.reset();
    }

    SyncAnswerRows &rows() { return *_out.tables[_table]; }

    std::uint32_t column(const std::string &name)
    {
        const auto [it, added] = _columns.try_emplace(name, std::uint32_t(rows()._columns.size()));
        if (added) {
            rows()._columns.push_back(name);
            _lastCell.emplace_back(0, 0);
        }
        return it->second;
    }

    bool storeText(Cell &cell, const std::string &text)
    {
        std::string &texts = rows()._texts;
        // Offsets and lengths are 32-bit, so the buffer cannot grow past uint32 max and still
        // address its texts.
        if (texts.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            return false;
        cell.text.offset = std::uint32_t(texts.size());
        cell.text.length = std::uint32_t(text.size());
        texts += text;
        return true;
    }

    Cell cellOf(Json &&v)
    {
        Cell cell;
        switch (v.type()) {
        case Json::value_t::boolean:
            cell.kind = Kind::boolean;
            cell.boolean = v.get<bool>();
            break;
        case Json::value_t::number_integer:
            cell.kind = Kind::integer;
            cell.integer = v.get<std::int64_t>();
            break;
        case Json::value_t::number_unsigned:
            cell.kind = Kind::unsignedInteger;
            cell.unsignedInteger = v.get<std::uint64_t>();
            break;
        case Json::value_t::number_float:
            cell.kind = Kind::real;
            cell.real = v.get<double>();
            break;
        case Json::value_t::string:
            cell.kind = Kind::text;
            break;
        default:
            cell.kind = Kind::null;
            break;
        }
        if (cell.kind == Kind::text && !storeText(cell, v.get_ref<const std::string &>()))
            _tooLarge = true;
        return cell;
    }

    // The row's value of the member just named; a member given twice keeps its first place.
    bool setCell(Cell cell)
    {
        if (_tooLarge)
            return false;
        SyncAnswerRows &r = rows();
        cell.column = _column;
        // Rows are counted from 1, so the initial (0, 0) of a new name never matches. For example,
        // a second "a" in row 2, with _lastCell[a] equal to (2, k), overwrites cell k: the last
        // value at the first place.
        const auto row = std::uint32_t(r._starts.size()); // the open row, counted from 1
        auto &[lastRow, lastCell] = _lastCell[_column];
        if (lastRow == row) {
            r._cells[lastCell] = cell;
        } else {
            lastRow = row;
            lastCell = std::uint32_t(r._cells.size());
            r._cells.push_back(cell);
        }
        return true;
    }

    SyncAnswer &_out;
    std::vector<Frame> _open;
    std::string _key;
    Json *_slot = nullptr;
    Json _built;
    // The open table: its index, its names, and per name the row and cell it last filled.
    size_t _table = 0;
    std::unordered_map<std::string, std::uint32_t> _columns;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _lastCell;
    std::uint32_t _column = 0;
    bool _tooLarge = false;
};

std::shared_ptr<SyncAnswer> decodeSyncAnswer(const char *begin, const char *end)
{
    // Nesting is checked over the whole text before any callback runs.
    if (jsonNestsDeeperThan(begin, end, kMaxOutsideJsonDepth))
        return nullptr;
    auto answer = std::make_shared<SyncAnswer>();
    SyncAnswerDecoder decoder(*answer);
    if (!Json::sax_parse(begin, end, &decoder))
        return nullptr;
    return answer;
}

std::shared_ptr<SyncAnswer> decodeSyncAnswer(const QString &text)
{
    // Bytes that were not UTF-8 reach here as unpaired surrogates (utf8BodyFromChunks).
    if (!text.isValidUtf16())
        return nullptr;
    const QByteArray bytes = text.toUtf8();
    return decodeSyncAnswer(bytes.constData(), bytes.constData() + bytes.size());
}

std::shared_ptr<const SyncAnswer> combinedSyncAnswer(const SyncAnswer &last, const std::vector<std::shared_ptr<const SyncAnswer>> &answers)
{
    auto out = std::make_shared<SyncAnswer>();
    // Only the last answer's members are kept. Per table, the lengths are summed and no rows are
    // kept: lists of 3 and 0 give an empty table of length 3, and a total of 0 leaves the table
    // out.
    out->head = last.head;
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        qint64 listed = 0;
        for (const auto &a : answers)
            listed += a->tables[i] ? a->tables[i]->_listSize : 0;
        if (listed > 0) {
            out->tables[i].emplace(kSyncTables[i].key);
            out->tables[i]->_listSize = listed;
            // dataHeld is set only when some table's joined list has elements.
            out->dataHeld = true;
        }
    }
    return out;
}

std::vector<std::pair<QString, qint64>> syncRowsPerTable(const SyncAnswer &answer)
{
    std::vector<std::pair<QString, qint64>> out;
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        // An empty list is still reported, with length 0: any list engages the table's entry.
        if (answer.tables[i])
            out.emplace_back(QString::fromLatin1(kSyncTables[i].name), answer.tables[i]->listSize());
    }
    return out;
}

} // namespace tolva
