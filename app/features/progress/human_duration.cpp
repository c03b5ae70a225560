#include "features/progress/human_duration.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace tolva {

QString accordUnit(qint64 count, const QString &word)
{
    static const QRegularExpression marked(QStringLiteral("^(.*?)\\s*\\((.*)\\)$"));
    const auto m = marked.match(word.trimmed());
    if (!m.hasMatch())
        return word;
    const QString base = m.captured(1);
    const QString marker = m.captured(2);
    const bool plural = std::llabs(count) >= 2;
    const qsizetype bar = marker.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        return base + (plural ? marker.mid(bar + 1) : marker.left(bar));
    return plural ? base + marker : base;
}

QString secondsForHuman2(double seconds, const DurationUnits &units)
{
    double rest = seconds;
    const auto take = [&rest](double size) {
        const auto n = qint64(std::trunc(rest / size));
        rest -= double(n) * size;
        return n;
    };
    const qint64 d = take(86400);
    const qint64 h = take(3600);
    const qint64 m = take(60);
    const auto s = qint64(std::floor(rest));
    const auto part = [](qint64 n, const QString &word) { return QString::number(n) + QLatin1Char(' ') + accordUnit(n, word); };
    QStringList parts;
    if (d != 0)
        parts << part(d, units.days);
    if (h != 0 || d != 0)
        parts << part(h, units.hours);
    if (m != 0)
        parts << part(m, units.minutes);
    parts << part(s, units.seconds);
    return parts.join(QStringLiteral(", "));
}

} // namespace tolva
