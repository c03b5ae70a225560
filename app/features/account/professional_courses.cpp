/*
 * Finds the specialised courses among an account's courses and names them. Both public detectors
 * run the one scan, detectSpecial, and differ only in the test for what counts as special. The
 * scan gathers the passing courses' codes and languages without duplicates, sorts them, and sets
 * mixed when a course that fails the test shares one of their languages. specializedAppLabel turns
 * a code into a localized name, and inferMotherTongue picks the language with the greatest count.
 */
#include "features/account/professional_courses.h"

#include "l10n/language_labels.h"

#include <QSet>

namespace tolva {

const SpecializedAppsInfo SpecializedAppsInfo::none{};

QString SpecializedAppsInfo::toString() const
{
    if (*this == none)
        return QStringLiteral("SpecializedAppsInfo.none");
    return QStringLiteral("SpecializedAppsInfo(") + codes.join(QLatin1Char(',')) + QStringLiteral(" on ") +
           languages.join(QLatin1Char(',')) + QStringLiteral(", mixed=") + (mixed ? QStringLiteral("true") : QStringLiteral("false")) +
           QLatin1Char(')');
}

namespace {
// With no passing course this returns the shared none value, so isNone and the comparison in
// toString agree. Both tests shown pass only courses that have a specialization, which the loop
// below reads unchecked.
SpecializedAppsInfo detectSpecial(const QList<UserApp> &apps, const std::function<bool(const UserApp &)> &test)
{
    QList<const UserApp *> special;
    for (const UserApp &app : apps)
        if (test(app))
            special << &app;
    if (special.isEmpty())
        return SpecializedAppsInfo::none;
    SpecializedAppsInfo info;
    // Sets beside the lists: a server's list may be long.
    QSet<QString> languages, codes;
    for (const UserApp *app : special) {
        if (!app->lng.isEmpty() && !languages.contains(app->lng)) {
            languages.insert(app->lng);
            info.languages << app->lng;
        }
        if (!codes.contains(*app->specialization)) {
            codes.insert(*app->specialization);
            info.codes << *app->specialization;
        }
    }
    // Example: a medical course in de and a plain course in de give mixed true. An empty lng never
    // matches, because empty languages are never put in the set.
    for (const UserApp &app : apps)
        if (!test(app) && languages.contains(app.lng))
            info.mixed = true;
    info.codes.sort();
    info.languages.sort();
    return info;
}
} // namespace

SpecializedAppsInfo detectSpecializedApps(const QList<UserApp> &apps)
{
    return detectSpecial(apps, [](const UserApp &app) { return app.specialization.has_value(); });
}

SpecializedAppsInfo unservedSpecializedApps(const QList<UserApp> &apps)
{
    return detectSpecial(apps, [](const UserApp &app) { return app.specialization && app.course().specialization.isEmpty(); });
}

QString specializedAppLabel(const AppLocalizations &texts, const QString &code, const QString &language)
{
    const QString label = languageLabel(texts, language);
    // A code belongs to a family when it equals the constant or is that constant followed by a
    // dash and a suffix. Any other code falls back to a fixed prefix and the upper-cased code.
    if (code == kMedicalSpecialization || code.startsWith(kMedicalSpecialization + QLatin1Char('-')))
        return texts.text<"specializedTypeMedical">(label);
    if (code == kBusinessSpecialization || code.startsWith(kBusinessSpecialization + QLatin1Char('-')))
        return texts.text<"specializedTypeBusiness">(label);
    return QStringLiteral("Quendrel ") + code.toUpper();
}

std::optional<QString> inferMotherTongue(const std::vector<std::pair<QString, int>> &counts, const QString &target)
{
    std::optional<QString> best;
    int bestCount = 0;
    // Only a strictly greater count replaces the best, so with en 5 and fr 5 the first, en, stays.
    // Counts of zero or less never win, and then the result is none.
    for (const auto &[language, count] : counts) {
        if (language == target || count <= bestCount)
            continue;
        best = language;
        bestCount = count;
    }
    return best;
}

} // namespace tolva
