#pragma once

// The rows of the wizard's choice pages (objectives, daily times, levels), its reassurance cards
// and the objective choice page.

#include "core/state/list_rows.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolva {

class OnboardingRowsModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, DetailRole, IconRole, BadgeRole, CurrentRole };
    struct Row {
        QString key;
        QString label;
        QString detail;
        QString icon; // asset path under "assets/", without the theme variant
        QString badge;
        bool current = false;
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

// The objective rows of a learning language, the stored objective marked.
std::vector<OnboardingRowsModel::Row> objectiveRowsFor(const AppLocalizations &texts, const QString &language,
                                                       const std::optional<QString> &current);

} // namespace tolva
