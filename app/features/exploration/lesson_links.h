#pragma once

// Where the links of a lesson or help page lead: web addresses open outside, in-page addresses
// name an anchor of the page or a screen of the application.

#include <QString>

#include <optional>

namespace tolva {

// An http or https address: the only links of a page that open.
bool isLessonWebAddress(const QString &href);
// An in-page address ("#home", "#12") naming an anchor; none otherwise.
std::optional<QString> lessonIntraDocAnchor(const QString &href);
// An in-page address naming a screen of the application ("#settings", "#page/12",
// "#explore/cat/34"); none otherwise.
std::optional<QString> lessonInternalRoute(const QString &href);
// Whether a route from a page replaces the navigation stack (go) instead of stacking (push).
bool lessonRouteReplacesStack(const QString &route);
bool isLessonAnchorTarget(const QString &id);

} // namespace tolva
