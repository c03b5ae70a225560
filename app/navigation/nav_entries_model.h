#pragma once

// The entries of the shell's bottom bar or side rail, as a list model that changes row by row:
// a new badge or selection updates the rows it touches, so the delegates (and the coach mark
// that points at the review tab's icon) stay the same objects.

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace tolva {

struct NavEntry {
    QString id;
    QString labelKey; // message key of the label
    QString label;    // a fixed label instead of a message (empty: use labelKey)
    QString icon;
    bool hasBadge = false;
    QString badge;
    bool selected = false;
    bool operator==(const NavEntry &) const = default;
};

class NavEntriesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, LabelKeyRole, LabelRole, IconRole, HasBadgeRole, BadgeRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<NavEntry> &entries() const { return _entries; }
    // Brings the rows to `entries`: rows whose id stays keep their place and are updated in
    // place; entries that come or go are inserted or removed. Ids keep their relative order.
    void setEntries(std::vector<NavEntry> entries);

private:
    std::vector<NavEntry> _entries;
};

} // namespace tolva
