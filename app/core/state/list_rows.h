#pragma once

// Replaces the rows of a list model in place: rows that stay equal keep their delegates, only
// changed rows are announced, and the tail is inserted or removed.

#include <QAbstractListModel>

#include <vector>

namespace tolva {

// A list model that exposes its begin/end calls to replaceListRows.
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
};

} // namespace tolva
