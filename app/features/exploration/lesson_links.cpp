/*
 * Sorts the links of a lesson page into web addresses, anchors inside the page and routes to
 * application screens. lessonInternalRoute turns the page's link forms into router paths, and
 * lessonRouteReplacesStack tells how those paths are opened.
 */
#include "features/exploration/lesson_links.h"

#include <QRegularExpression>

namespace tolva {

bool isLessonWebAddress(const QString &h)
{
    return h.startsWith(QLatin1String("http://")) || h.startsWith(QLatin1String("https://"));
}

bool isLessonAnchorTarget(const QString &id)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // The pattern needs at least one digit, so an empty id is no target.
    return id == QLatin1String("home") || digits.match(id).hasMatch();
}

std::optional<QString> lessonIntraDocAnchor(const QString &href)
{
    if (!href.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QString rest = href.mid(1);
    // "#12" gives "12"; "#" and "#intro" give none.
    return isLessonAnchorTarget(rest) ? std::optional<QString>(rest) : std::nullopt;
}

std::optional<QString> lessonInternalRoute(const QString &href)
{
    if (!href.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QString r = href.mid(1);
    if (r.isEmpty())
        return std::nullopt;
    if (r == QLatin1String("settings"))
        return QStringLiteral("/settings");
    static const QRegularExpression page(QStringLiteral("^page(?:full)?/(\\d+)$"));
    if (const auto m = page.match(r); m.hasMatch())
        return QStringLiteral("/card/") + m.captured(1);
    if (r.startsWith(QLatin1String("explore/"))) {
        // Only the last segment is kept: "#explore/cat/34" gives "/explore/cat/34", while
        // "#explore/" ends in an empty segment and gives none.
        const QString s = r.section(QLatin1Char('/'), -1);
        if (s.isEmpty())
            return std::nullopt;
        return QStringLiteral("/explore/cat/") + s;
    }
    return std::nullopt;
}

bool lessonRouteReplacesStack(const QString &route)
{
    // Card routes ("/card/...") are pushed; settings and anything under "/explore" replace the
    // stack.
    return route == QLatin1String("/settings") || route.startsWith(QLatin1String("/explore"));
}

} // namespace tolva
