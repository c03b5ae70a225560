#pragma once

// Durations in words: "1 hour, 2 minutes, 5 seconds".

#include <QString>

namespace tolva {

// The four unit words of the message tables, each with its plural marker: "day(s)",
// "giorn(o|i)" (singular and plural endings), or a word without marker ("godz.").
struct DurationUnits {
    QString days, hours, minutes, seconds;
};

// The unit word agreeing with `count`: 0 and 1 take the singular.
QString accordUnit(qint64 count, const QString &word);

// Days, hours, minutes and seconds joined by ", ": days only when not 0, hours when days or
// hours are not 0, minutes when not 0, the seconds always.
QString secondsForHuman2(double seconds, const DurationUnits &units);

} // namespace tolva
