#pragma once

// The one way a list model that QML repeats takes a new list of rows: rows that stay equal keep
// their delegates and only changed rows are announced. By position (the tail is inserted or
// removed), or by id (the same ids in the same order change in place, any other list resets).

#include <QAbstractListModel>

#include <algorithm>
#include <vector>

namespace tolva {

// A list model that exposes its begin/end calls to replaceListRows and replaceRowsById.
class RowListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    template <class Row>
    void replaceListRows(std::vector<Row> &current, std::vector<Row> rows)
    {
        const size_t common = std::min(rows.size(), current.size());
        if (rows.size() < current.size()) {
            beginRemoveRows({}, int(rows.size()), int(current.size()) - 1);
            current.resize(rows.size());
            endRemoveRows();
        }
        for (size_t i = 0; i < common; ++i) {
            if (current[i] == rows[i])
                continue;
            current[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
        if (rows.size() > current.size()) {
            beginInsertRows({}, int(current.size()), int(rows.size()) - 1);
            current.insert(current.end(), rows.begin() + long(current.size()), rows.end());
            endInsertRows();
        }
    }

    // When `rows` holds the same ids as `current` in the same order, updates the changed rows
    // in place; otherwise resets the model with them. Answers whether it reset (the count may
    // have changed).
    template <class Row, class Id>
    bool replaceRowsById(std::vector<Row> &current, std::vector<Row> rows, Id id)
    {
        const bool same = rows.size() == current.size()
            && std::equal(rows.begin(), rows.end(), current.begin(), [&](const Row &a, const Row &b) { return id(a) == id(b); });
        if (!same) {
            beginResetModel();
            current = std::move(rows);
            endResetModel();
            return true;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == current[i])
                continue;
            current[i] = std::move(rows[i]);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return false;
    }
};

} // namespace tolva
