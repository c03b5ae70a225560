#pragma once

// Dates written for the learner in the conventions of a locale (CLDR, through ICU), in the
// system time zone.

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolva {

// The locale's best pattern for a skeleton ("yMMM" is "Jan 2026" in English, "janv. 2026" in
// French). Without a locale name, the application's default locale.
QString formatDateSkeleton(const QDateTime &date, const QString &skeleton, const std::optional<QString> &localeName = std::nullopt);

// An explicit pattern ("EEEEE": the narrow weekday name).
QString formatDatePattern(const QDateTime &date, const QString &pattern, const std::optional<QString> &localeName = std::nullopt);

// A date and time as the settings and the account screen show the last synchronisation: in local
// time, "dd/MM/yyyy HH:mm" whatever the locale ("07/03/2025 09:05").
QString numericDateTimeText(const QDateTime &date);

} // namespace tolva
