/*
 * Puts a number of seconds into words for the progress screens. DurationUnits holds the four unit
 * words read from the message tables. accordUnit picks the singular or plural form of one word for
 * a count, and durationPart puts the count in front of it. secondsForHuman gives the single
 * largest unit, while secondsForHuman2 gives a breakdown from days down to seconds.
 */
#include "features/progress/human_duration.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace tolva {

DurationUnits DurationUnits::from(const AppLocalizations &texts)
{
    return DurationUnits{texts.message(QStringLiteral("days")), texts.message(QStringLiteral("hours")),
                         texts.message(QStringLiteral("minutes")), texts.message(QStringLiteral("seconds"))};
}

QString accordUnit(qint64 count, const QString &word)
{
    // The lazy first group stops before the last bracketed tail, so "day(s)" gives base "day" and
    // ending "s". Spaces before the bracket are dropped from the base.
    static const QRegularExpression marker(QStringLiteral("^(.*?)\\s*\\((.*)\\)$"), QRegularExpression::DotMatchesEverythingOption);
    const auto match = marker.match(word.trimmed());
    if (!match.hasMatch())
        return word;
    const QString base = match.captured(1);
    const QString ending = match.captured(2);
    // Only counts of magnitude two or more are plural, so -1, 0 and 1 take the singular.
    const bool plural = std::llabs(count) >= 2;
    const qsizetype bar = ending.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        return base + (plural ? ending.mid(bar + 1) : ending.left(bar));
    return plural ? base + ending : base;
}

namespace {
QString durationPart(qint64 n, const QString &word)
{
    return QString::number(n) + QLatin1Char(' ') + accordUnit(n, word);
}
} // namespace

QString secondsForHuman(double s, const DurationUnits &units)
{
    // Each branch truncates toward zero: 7199 seconds gives 1 in hours, and 59.9 seconds gives 59
    // in seconds.
    if (s < 60)
        return durationPart(qint64(std::floor(s)), units.seconds);
    if (s < 3600)
        return durationPart(qint64(std::trunc(s / 60)), units.minutes);
    if (s < 86400)
        return durationPart(qint64(std::trunc(s / 3600)), units.hours);
    return durationPart(qint64(std::trunc(s / 86400)), units.days);
}

QString secondsForHuman2(double s, const DurationUnits &units)
{
    // Each take removes whole units from rest, largest first. 90061 seconds gives 1 day, 1 hour, 1
    // minute and 1 second. 86400 gives 1 day, 0 hour (shown because there are days), no minutes
    // and 0 second.
    double rest = s;
    const auto take = [&rest](double unit) {
        const qint64 n = qint64(std::trunc(rest / unit));
        rest -= double(n) * unit;
        return n;
    };
    const qint64 d = take(86400);
    const qint64 h = take(3600);
    const qint64 m = take(60);
    const qint64 sec = qint64(std::floor(rest));
    QStringList parts;
    if (d != 0)
        parts << durationPart(d, units.days);
    if (h != 0 || d != 0)
        parts << durationPart(h, units.hours);
    if (m != 0)
        parts << durationPart(m, units.minutes);
    parts << durationPart(sec, units.seconds);
    return parts.join(QStringLiteral(", "));
}

} // namespace tolva
