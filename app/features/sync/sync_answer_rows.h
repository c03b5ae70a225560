#pragma once

// An exchange answer as the engine applies it. An answer may hold millions of rows: as a tree of
// JSON objects each row took some hundred bytes whatever its length (a row of 14 bytes as much as
// a row of 300), so an answer of 42 MB held gigabytes. Here the rows of the synchronised tables
// are kept in one compact list per table (names once per table, values side by side, texts in one
// buffer) and made into JSON one at a time when a rule needs one. The members outside "data" (the
// date, the flags, the result) stay JSON.

#include "features/sync/sync_wire.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

struct SyncAnswer;

// The rows of one table's list in the answer's data.
class SyncAnswerRows {
public:
    explicit SyncAnswerRows(const char *keyColumn);

    // Elements of the list, rows or not.
    qint64 listSize() const { return _listSize; }
    // The list's elements that are objects, in order.
    size_t size() const { return _starts.size() - 1; }

    // The row as the answer holds it (a member given twice: its last value, at its first place).
    nlohmann::ordered_json json(size_t row) const;
    // syncKeyText of the row's key member; none when it lacks one.
    std::optional<QString> keyText(size_t row) const;
    size_t memberCount(size_t row) const { return _starts[row + 1] - _starts[row]; }
    const std::string &memberName(size_t row, size_t member) const { return _columns[_cells[_starts[row] + member].column]; }
    nlohmann::ordered_json memberValue(size_t row, size_t member) const { return valueOf(_cells[_starts[row] + member]); }

    // Leaves out the rows marked in `rows` (one flag per row), each an element less of the list.
    void leaveOut(const std::vector<bool> &rows);

private:
    friend class SyncAnswerDecoder;
    friend struct SyncAnswer;
    friend std::shared_ptr<const SyncAnswer> combinedSyncAnswer(const SyncAnswer &, const std::vector<std::shared_ptr<const SyncAnswer>> &);
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, real, text, json };
    struct Cell {
        std::uint32_t column = 0;
        Kind kind = Kind::null;
        union {
            bool boolean;
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double real;
            struct {
                std::uint32_t offset;
                std::uint32_t length;
            } text; // in _texts; a list or an object as its compact JSON
        };
    };
    nlohmann::ordered_json valueOf(const Cell &cell) const;

    std::string _keyColumn;
    std::vector<std::string> _columns; // names, each once
    std::vector<Cell> _cells;
    std::vector<std::uint32_t> _starts{0}; // each row's first cell, and the end
    std::string _texts;
    qint64 _listSize = 0;
};

struct SyncAnswer {
    // The answer's members but "data".
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    // Whether the data is an object with members (of tables or not).
    bool dataHeld = false;
    // Per synchronised table (kSyncTables order): its member of the data when it is a list.
    std::array<std::optional<SyncAnswerRows>, kSyncTables.size()> tables;

    // The table's rows; null when the data holds no list of it.
    const SyncAnswerRows *rows(const QString &table) const;
    // The same answer without its rows (the lists' lengths stay): what a result keeps.
    std::shared_ptr<const SyncAnswer> withoutRows() const;
};

// A row of an answer's table, made into JSON when it is read (json()).
class SyncAnswerRow {
public:
    SyncAnswerRow(const SyncAnswerRows *rows, size_t index)
        : _rows(rows)
        , _index(index)
    {
    }
    nlohmann::ordered_json json() const { return _rows->json(_index); }

private:
    const SyncAnswerRows *_rows;
    size_t _index;
};

// The rows of a table that have a key, in answer order, with their keys, but those `left` names.
// A view: a loop makes each key as it reaches it, and a row's JSON only where it is read.
class SyncKeyedRows {
public:
    struct Entry {
        QString key;
        SyncAnswerRow row;
    };
    class Iterator {
    public:
        Iterator(const SyncKeyedRows *range, size_t row)
            : _range(range)
            , _row(row)
        {
            settle();
        }
        const Entry &operator*() const { return *_entry; }
        Iterator &operator++()
        {
            ++_row;
            settle();
            return *this;
        }
        bool operator!=(const Iterator &other) const { return _row != other._row; }

    private:
        void settle();
        const SyncKeyedRows *_range;
        size_t _row;
        std::optional<Entry> _entry;
    };

    SyncKeyedRows(const SyncAnswerRows *rows, std::function<bool(const SyncAnswerRow &)> left)
        : _rows(rows)
        , _left(std::move(left))
    {
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, _rows ? _rows->size() : 0); }
    bool empty() const { return !(begin() != end()); }
    // The first row of this key; none when there is none.
    std::optional<SyncAnswerRow> find(const QString &key) const;

private:
    const SyncAnswerRows *_rows;
    std::function<bool(const SyncAnswerRow &)> _left;
};

// The decoded answer, in time and memory linear in its length; null when the text is not JSON
// or not an object, is not Unicode (an unpaired surrogate: the answer's bytes were not UTF-8),
// nests past any real answer or holds an object of more members than any real one
// (kMaxOutsideJsonMembers).
std::shared_ptr<SyncAnswer> decodeSyncAnswer(const QString &text);
std::shared_ptr<SyncAnswer> decodeSyncAnswer(const char *begin, const char *end);

// The figures of several exchanges: the members of `last`, and per table the lists of all
// `answers` end to end (a table whose joined list is empty is left out).
std::shared_ptr<const SyncAnswer> combinedSyncAnswer(const SyncAnswer &last, const std::vector<std::shared_ptr<const SyncAnswer>> &answers);

// Per synchronised table (in the wire order) whose member of the answer's data is a list: its
// length.
std::vector<std::pair<QString, qint64>> syncRowsPerTable(const SyncAnswer &answer);

} // namespace tolva
