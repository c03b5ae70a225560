#pragma once

#include <QString>

namespace tolva {

// Reports screen views from a navigator's changes. The router calls it with the names of the
// pages involved (empty for a page without a name). Each navigator has its own instance.
class AnalyticsNavigatorObserver {
public:
    // A push or a replace reports the new page; a pop the page that shows again. A page
    // without a name is not reported, and removals never are.
    void didPush(const QString &route, const QString &previousRoute);
    void didReplace(const QString &newRoute, const QString &oldRoute);
    void didPop(const QString &route, const QString &previousRoute);
};

} // namespace tolva
