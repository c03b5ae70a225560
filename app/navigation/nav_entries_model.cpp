/*
 * Serves the shell's entries to QML as a flat list model. setEntries brings it to a new list with
 * as few row signals as it can, matching rows by id, so a kept row is never removed and reinserted
 * and its delegate survives.
 */
#include "navigation/nav_entries_model.h"

#include <algorithm>

namespace tolva {

int NavEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant NavEntriesModel::data(const QModelIndex &index, int role) const
{
    // Indices of another model or of child rows yield an empty QVariant, as do unknown roles.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NavEntry &e = _entries[std::size_t(index.row())];
    switch (role) {
    case EntryIdRole:
        return e.id;
    case LabelKeyRole:
        return e.labelKey;
    case LabelRole:
        return e.label;
    case IconRole:
        return e.icon;
    case HasBadgeRole:
        return e.hasBadge;
    case BadgeRole:
        return e.badge;
    case SelectedRole:
        return e.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> NavEntriesModel::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {LabelKeyRole, "labelKey"}, {LabelRole, "label"}, {IconRole, "icon"},
            {HasBadgeRole, "hasBadge"}, {BadgeRole, "badge"}, {SelectedRole, "selected"}};
}

void NavEntriesModel::setEntries(std::vector<NavEntry> entries)
{
    std::size_t row = 0;
    // One pass where `row` is the position in the result. For each new entry, the first existing
    // row at or after `row` with the same id is searched. Example: old ids a,b,c and new ids c,a.
    // c is found at 2, so rows 0 and 1 are removed and c stays at 0. Then a is not found from row
    // 1 on, so it is inserted at 1, which gives c,a.
    for (auto &entry : entries) {
        // Rows before the next one with this id are gone.
        const auto same = std::find_if(_entries.begin() + std::ptrdiff_t(row), _entries.end(),
                                       [&](const NavEntry &e) { return e.id == entry.id; });
        if (same == _entries.end()) {
            beginInsertRows({}, int(row), int(row));
            _entries.insert(_entries.begin() + std::ptrdiff_t(row), std::move(entry));
            endInsertRows();
        } else {
            const auto at = std::size_t(same - _entries.begin());
            if (at > row) {
                beginRemoveRows({}, int(row), int(at) - 1);
                _entries.erase(_entries.begin() + std::ptrdiff_t(row), same);
                endRemoveRows();
            }
            // Only a changed entry emits dataChanged, so an equal entry leaves its row and
            // delegate untouched.
            if (_entries[row] != entry) {
                _entries[row] = std::move(entry);
                emit dataChanged(index(int(row)), index(int(row)));
            }
        }
        ++row;
    }
    // Old rows past the last new entry matched nothing and are removed in one block; an empty
    // `entries` clears the whole model this way.
    if (row < _entries.size()) {
        beginRemoveRows({}, int(row), int(_entries.size()) - 1);
        _entries.erase(_entries.begin() + std::ptrdiff_t(row), _entries.end());
        endRemoveRows();
    }
}

} // namespace tolva
