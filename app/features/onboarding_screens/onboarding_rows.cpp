/*
 * Serves OnboardingRowsModel's rows to QML by role name and builds the objective rows for a
 * learning language, marking the stored objective.
 */
#include "features/onboarding_screens/onboarding_rows.h"

#include "features/onboarding/course_catalog.h"
#include "features/onboarding_screens/onboarding_wizard.h"

namespace tolva {

QVariant OnboardingRowsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or one past the end gives an empty QVariant rather than reading outside
    // _rows.
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const Row &r = _rows[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return r.key;
    case LabelRole:
        return r.label;
    case DetailRole:
        return r.detail;
    case IconRole:
        return r.icon;
    case BadgeRole:
        return r.badge;
    case CurrentRole:
        return r.current;
    }
    // An unknown role also gives an empty QVariant.
    return {};
}

QHash<int, QByteArray> OnboardingRowsModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {DetailRole, "detail"}, {IconRole, "icon"}, {BadgeRole, "badge"}, {CurrentRole, "current"}};
}

std::vector<OnboardingRowsModel::Row> objectiveRowsFor(const AppLocalizations &texts, const QString &language,
                                                       const std::optional<QString> &current)
{
    std::vector<OnboardingRowsModel::Row> rows;
    // One row per objective, in the order onboardingObjectives gives; when current is empty the
    // comparison is false, so no row is marked before an answer.
    for (const QString &key : onboardingObjectives(language))
        rows.push_back({key, objectiveOnboardingLabel(texts, key, language), {}, objectiveIconAsset(key), {}, current == key});
    return rows;
}

} // namespace tolva
