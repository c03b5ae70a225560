#pragma once

// How a screen's QML goes back or changes location: by location text only, through core's router
// interface, which the shell's router carries out. Screens use this and never the router's own
// model (the shell's rendering of the stacks).

#include "core/routing/router.h"
#include "core/state/provider_scope.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class NavigationIntent : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // Whether back leads somewhere: the navigator in front has a page below its top.
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
public:
    explicit NavigationIntent(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    bool canGoBack() const { return _router && _router->canPop(); }

    // Back to the page below the one in front, which is popped with `result` (what its opener
    // awaits); false when there is no page to go back to.
    Q_INVOKABLE bool back(const QVariant &result = {});
    // Replaces the stacks with the ones `location` describes.
    Q_INVOKABLE void go(const QString &location);

signals:
    void changed();

private:
    RouterPtr _router;
};

} // namespace tolva
