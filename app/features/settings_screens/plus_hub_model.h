#pragma once

// The More tab's hub ("/settings"): the chat-assistant banner and the tiles of the entries that
// have no tab of their own. The tiles are one table (plus_hub_model.cpp): each says its name,
// picture, title and what it opens; the screen repeats them.

#include "core/state/list_rows.h"
#include "core/state/provider_scope.h"

#include <QtQml/qqmlregistration.h>

namespace tolva {

// The tiles, in their order; a tile that its course does not offer is hidden, not removed.
class PlusHubEntries : public RowListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, TileNameRole, IconRole, TitleRole, OfferedRole };
    struct Row {
        QString entryId;
        QString tileName;
        QString icon;
        QString title;
        bool offered = true;
        bool operator==(const Row &) const = default;
    };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(std::vector<Row> rows) { replaceListRows(_rows, std::move(rows)); }
    const std::vector<Row> &rows() const { return _rows; }

private:
    std::vector<Row> _rows;
};

class PlusHubModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tolva::PlusHubEntries *entries READ entries CONSTANT)
public:
    explicit PlusHubModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    PlusHubEntries *entries() const { return _entries; }

    // A tile's entry (its `entryId`), or "chat" (the banner) or "help" (the bar's action).
    Q_INVOKABLE void open(const QString &entry);

private:
    void refresh();

    PlusHubEntries *_entries;
    // Shown unless the course is known to have no dialogues (so also while that loads).
    bool _dialogs = true;
    bool _academy = false;
};

} // namespace tolva
