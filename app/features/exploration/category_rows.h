#pragma once

// The category lists of the browsing screens (root categories, sub-categories, the windows of
// a long category), updated row by row, and the icon a category's picture name stands for.

#include "core/state/list_rows.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace tolva {

// "qrc:/assets/icons/<name>.svg" for a category picture whose file name (any folder, without
// extension, lower-cased, aliases applied) is one of the icons drawn for categories; else none.
std::optional<QString> categoryIconAsset(const std::optional<QString> &image);

// The icon as it is shown: categoryIconAsset when that picture is drawn in this build, else none.
std::optional<QString> shownCategoryIcon(const std::optional<QString> &image);

// The category's location; the id is one path segment whatever it holds.
QString categoryLocation(const QString &id);
// The id of a category location's segment (the inverse of categoryLocation's encoding).
QString categoryIdFromSegment(const QString &segment);

struct CategoryTileRow {
    QString id;
    QString title;
    QString subtitle;
    QString icon; // empty: none
    int learned = 0;
    int total = 0; // 0: no progress ring
    bool operator==(const CategoryTileRow &) const = default;
};

class CategoryRowsModel : public RowListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, IconRole, LearnedRole, TotalRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<CategoryTileRow> &rows() const { return _rows; }
    void setRows(std::vector<CategoryTileRow> rows);

signals:
    void countChanged();

private:
    std::vector<CategoryTileRow> _rows;
};

} // namespace tolva
