#pragma once

// Durations in words for the progress screens: "2 hours", "1 day, 0 hour, 0 second".
//
// Unit words come from the message tables and may carry a plural marker at their end:
// "day(s)" adds its suffix in the plural, "d(zień|ni)" gives the singular ending before the
// bar and the plural one after it. 0 and 1 take the singular.

#include <QString>

namespace tolva {

class AppLocalizations;

struct DurationUnits {
    QString days;
    QString hours;
    QString minutes;
    QString seconds;

    static DurationUnits from(const AppLocalizations &texts);
};

// The word in the singular or plural for `count`; a word without a marker is unchanged.
QString accordUnit(qint64 count, const QString &word);

// One unit: seconds below a minute, then minutes, hours, days (each truncated).
QString secondsForHuman(double seconds, const DurationUnits &units);

// Days, hours, minutes and seconds joined by ", ": days only when there are some, hours when
// there are some or days, minutes when there are some, seconds always.
QString secondsForHuman2(double seconds, const DurationUnits &units);

} // namespace tolva
