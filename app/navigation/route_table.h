#pragma once

// The route table: which screen each location builds, with what it passes to the screen.
// Locations are paths with an optional query; a path inside one of the five tab branches
// gives the chain of pages from the branch root down to it.

#include "core/routing/router.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tolva {

enum class PageKind { platform, fade, slideUp };

struct RoutePage {
    QString location;   // path and query
    QString name;       // the path without query; the screen name analytics records
    QString screen;     // the screen built, e.g. "HomeScreen"; "NotFound" for unknown locations
    PageKind kind = PageKind::fade;
    QVariantMap args;   // what the route passes to the screen
    bool keepAwake = false;
    quint64 key = 0;    // given by the router
};

struct RouteMatch {
    enum class Kind { notFound, topLevel, shell };
    Kind kind = Kind::notFound;
    int branch = -1;              // for shell matches: 0 to 4
    std::vector<RoutePage> pages; // parent pages first; the last is the location's own page
};

inline constexpr int kBranchCount = 5;

// The page shown for a location that matches no route, or whose card identifier is not a
// decimal integer.
RoutePage notFoundPage(const QString &location);

// Matches a location against the table; `extra` is the object given with a push.
RouteMatch matchLocation(const QString &location, const QVariant &extra = {});

// The session mode named by the `mode` query of "/learn", compared as exact text.
QString learnModeFromQuery(const std::optional<QString> &mode);

// The root location of each tab branch.
QString branchRootLocation(int branch);

// Every route of the table: its pattern ("/explore/cat/:id"; parameters start with ':') and the
// screen it builds.
struct RouteEntry {
    QString pattern;
    QString screen;
};
std::vector<RouteEntry> allRoutes();

} // namespace tolva
