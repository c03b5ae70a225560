/*
 * Strips query, fragment and trailing slashes from a location: /a/b/?x=1#y gives /a/b, and an
 * empty location gives /.
 */
#include "core/navigation/router.h"

namespace tolva {

QString locationPath(const QString &location)
{
    QString path = location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

} // namespace tolva
