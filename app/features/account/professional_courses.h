#pragma once

// Specialised courses found among an account's courses, and their names.

#include "features/account/user_apps.h"
#include "l10n/app_localizations.h"

namespace tolva {

struct SpecializedAppsInfo {
    QStringList codes;     // sorted, without duplicates
    QStringList languages; // sorted, without duplicates
    // The account also owns a course of one of those languages that is not counted here.
    bool mixed = false;

    static const SpecializedAppsInfo none;
    bool isNone() const { return codes.isEmpty() && languages.isEmpty() && !mixed; }
    QString toString() const;
    bool operator==(const SpecializedAppsInfo &) const = default;
};

SpecializedAppsInfo detectSpecializedApps(const QList<UserApp> &apps);
// Only the specialised courses that this application does not teach.
SpecializedAppsInfo unservedSpecializedApps(const QList<UserApp> &apps);

QString specializedAppLabel(const AppLocalizations &texts, const QString &code, const QString &language);

// The most counted language other than the learning language; the first met wins a tie.
std::optional<QString> inferMotherTongue(const std::vector<std::pair<QString, int>> &counts, const QString &target);

} // namespace tolva
