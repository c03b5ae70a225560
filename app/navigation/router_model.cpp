/*
 * Exposes the AppRouter's stacks to QML as lists of plain maps. The model reads the router once
 * from its provider container and forwards the router's changed signal, which notifies every
 * property. go, push, pop and pushDialogStart pass straight to the router; without one they do
 * nothing, pop returns false and the lists stay empty. pageToVariant turns each RoutePage into a
 * map and adds the component URL of its screen.
 */
#include "navigation/router_model.h"

#include "core/routing/push_dialog_start.h"
#include "navigation/screen_registry.h"

namespace tolva {

QVariantMap pageToVariant(const RoutePage &page)
{
    // Indexed by the PageKind value, so its order must follow the enum: platform, fade, slideUp.
    static const char *kinds[] = {"platform", "fade", "slideUp"};
    // The key goes as text, so a 64-bit key stays exact in QML, whose numbers are doubles.
    return QVariantMap{{QStringLiteral("key"), QString::number(page.key)},
                       {QStringLiteral("shell"), false},
                       {QStringLiteral("location"), page.location},
                       {QStringLiteral("name"), page.name},
                       {QStringLiteral("screen"), page.screen},
                       {QStringLiteral("component"), screenComponentUrl(page.screen)},
                       {QStringLiteral("kind"), QString::fromLatin1(kinds[int(page.kind)])},
                       {QStringLiteral("args"), page.args},
                       {QStringLiteral("keepAwake"), page.keepAwake}};
}

RouterModel::RouterModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    _router = read(appRouterProvider);
    if (!_router)
        return;
    connect(_router.get(), &AppRouter::changed, this, &RouterModel::changed);
}

QVariantList RouterModel::rootPages() const
{
    QVariantList out;
    if (!_router)
        return out;
    for (const auto &entry : _router->rootStack()) {
        // The shell stands as one placeholder with the fixed key "shell"; its own pages come from
        // branchPages.
        if (entry.shell)
            out << QVariantMap{{QStringLiteral("key"), QStringLiteral("shell")}, {QStringLiteral("shell"), true},
                               {QStringLiteral("kind"), QStringLiteral("fade")}};
        else
            out << pageToVariant(entry.page);
    }
    return out;
}

QVariantList RouterModel::branchPages() const
{
    QVariantList out;
    if (!_router)
        return out;
    for (const auto &page : _router->branchStack(_router->currentBranch()))
        out << pageToVariant(page);
    return out;
}

void RouterModel::go(const QString &location)
{
    if (_router)
        _router->go(location);
}

void RouterModel::push(const QString &location, const QVariant &extra)
{
    if (_router)
        _router->pushPage(location, extra);
}

bool RouterModel::pop(const QVariant &result)
{
    return _router && _router->pop(result);
}

} // namespace tolva

namespace tolva {

void RouterModel::pushDialogStart(const QString &id)
{
    if (_router)
        tolva::pushDialogStart(*_router, id);
}

} // namespace tolva
