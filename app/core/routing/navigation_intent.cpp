/*
 * Forwards a screen's back and go requests to the router read from the container. Without a
 * container or router, go does nothing and back returns false.
 */
#include "core/routing/navigation_intent.h"

namespace tolva {

NavigationIntent::NavigationIntent(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    _router = read(routerProvider);
    // Forwarding the router's changed refreshes canGoBack in QML.
    if (_router)
        connect(_router.get(), &Router::changed, this, &NavigationIntent::changed);
}

bool NavigationIntent::back(const QVariant &result)
{
    return _router && _router->pop(result);
}

void NavigationIntent::go(const QString &location)
{
    if (_router)
        _router->go(location);
}

} // namespace tolva
