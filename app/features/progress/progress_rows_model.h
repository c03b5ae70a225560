#pragma once

// The rows of the progress lists (levels, categories, bonus packs, bonus cards), updated row by
// row: a row that keeps its id is changed in place, so its delegate stays.

#include <QAbstractListModel>

#include <vector>

namespace tolva {

struct ProgressRow {
    QString id;
    QString title;
    QString subtitle;
    int learned = 0;
    int total = 0;
    bool locked = false;
    bool operator==(const ProgressRow &) const = default;
};

class ProgressRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, LearnedRole, TotalRole, LockedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<ProgressRow> &rows() const { return _rows; }
    void setRows(std::vector<ProgressRow> rows);

private:
    std::vector<ProgressRow> _rows;
};

} // namespace tolva
