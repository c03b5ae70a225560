/*
 * A flat list model over ProgressRow values, with one role per row field. setRows compares the new
 * rows with the current ones by id, position by position. The matching prefix is updated in place,
 * the old tail is removed and the new tail is inserted.
 */
#include "features/progress/progress_rows_model.h"

namespace tolva {

int ProgressRowsModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only at the top level; any valid parent has none.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ProgressRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProgressRow &row = _rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case LearnedRole:
        return row.learned;
    case TotalRole:
        return row.total;
    case LockedRole:
        return row.locked;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProgressRowsModel::roleNames() const
{
    return {{IdRole, "rowId"},       {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {LearnedRole, "learned"}, {TotalRole, "total"}, {LockedRole, "locked"}};
}

void ProgressRowsModel::setRows(std::vector<ProgressRow> rows)
{
    // Rows stay in place while ids match position by position. Old a, b, c and new a, b, d, e keep
    // two rows, remove c, then insert d and e.
    std::size_t same = 0;
    while (same < _rows.size() && same < rows.size() && _rows[same].id == rows[same].id)
        ++same;
    for (std::size_t i = 0; i < same; ++i) {
        // An unchanged row emits nothing.
        if (_rows[i] == rows[i])
            continue;
        _rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
    if (same < _rows.size()) {
        beginRemoveRows({}, int(same), int(_rows.size()) - 1);
        _rows.erase(_rows.begin() + std::ptrdiff_t(same), _rows.end());
        endRemoveRows();
    }
    if (same < rows.size()) {
        beginInsertRows({}, int(same), int(rows.size()) - 1);
        for (std::size_t i = same; i < rows.size(); ++i)
            _rows.push_back(std::move(rows[i]));
        endInsertRows();
    }
}

} // namespace tolva
