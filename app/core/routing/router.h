#pragma once

// What screens know of the router: they change location by location string ("/learn?mode=...")
// and await what a pushed page is popped with. The route table and the tab shell (app/navigation/)
// implement it, and the start-up (app/shell/) installs that router into the container as an
// override of routerProvider; they are the only code that knows every screen.

#include "core/one_shot.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace tolva {

// The result of a pushed page: set when it is popped (none when it goes away otherwise).
using PageResult = OneShot<QVariant>;

// The path of a location: without query and fragment, without a trailing slash; "/" when empty.
QString locationPath(const QString &location);

class Router : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the stack with the one the location describes.
    virtual void go(const QString &location, const QVariant &extra = {}) = 0;
    // Puts the location's page on top; completes with the value it is popped with.
    virtual QCoro::Task<QVariant> push(QString location, QVariant extra = {}) = 0;
    virtual std::shared_ptr<PageResult> pushPage(const QString &location, const QVariant &extra = {}) = 0;
    // Pops the top page of the navigator in front; false when there is nothing to pop.
    virtual bool pop(const QVariant &result = {}) = 0;
    // Whether the navigator in front (the tab shell's branch, or the root) has a page below its top.
    virtual bool canPop() const = 0;
    // Whether the tab shell is in front (no page above it).
    virtual bool shellOnTop() const = 0;
    // The location (path and query) of the page in front, and its path.
    virtual QString location() const = 0;
    QString path() const { return locationPath(location()); }
    // The path the shell shows (its current branch's top page), whatever lies above it.
    virtual QString shellPath() const = 0;
    // Whether the page of this key is still in a stack (maybe out of view, in another tab).
    virtual bool holdsPage(quint64 key) const = 0;

signals:
    // After every change of the stacks.
    void changed();
};

using RouterPtr = std::shared_ptr<Router>;

// The application's router. Without an override (a container that has no navigation) it is one
// that goes nowhere: it logs each request, pops nothing and answers a push with no result.
extern const Provider<RouterPtr> routerProvider;

} // namespace tolva
