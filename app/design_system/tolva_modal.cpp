/*
 * Opens a one-use dialog or bottom sheet by building a QML file from the design-system resources
 * with the caller's properties. showDialog passes its options through unchanged, while showSheet
 * packs child, title and childProperties into the sheet's properties. Both go through open, which
 * returns whatever the popup's show method returns as a JS promise, or an undefined value when no
 * engine or popup can be had.
 */
#include "design_system/tolva_modal.h"

#include "core/log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace tolva {

QJSValue TolvaModal::showDialog(QObject *context, const QVariantMap &options)
{
    return open(context, "TolvaDialog.qml", options);
}

QJSValue TolvaModal::showSheet(QObject *context, const QVariant &child, const QString &title,
                               const QVariantMap &childProperties)
{
    return open(context, "TolvaBottomSheet.qml",
                {{QStringLiteral("title"), title},
                 {QStringLiteral("child"), child},
                 {QStringLiteral("childProperties"), childProperties}});
}

QJSValue TolvaModal::open(QObject *context, const char *file, QVariantMap properties)
{
    // An object not made by a QML engine has no engine, so nothing can be built and an undefined
    // QJSValue is returned.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        logWarn(QStringLiteral("global"), QStringLiteral("Fenêtre modale sans contexte QML"));
        return {};
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tolva/Core/design_system/") + QLatin1String(file)));
    // The context becomes the popup's visual parent as an initial property, so it is in place
    // before the component completes.
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(context));
    QObject *popup = component.createWithInitialProperties(properties, qmlContext(context));
    if (!popup) {
        logError(QStringLiteral("global"), component.errorString());
        return {};
    }
    popup->setParent(context);
    // With C++ ownership the JS garbage collector never frees the popup; it goes with the closed
    // handler below or with its parent, the context.
    QQmlEngine::setObjectOwnership(popup, QQmlEngine::CppOwnership);
    // Made for one use: gone once closed (after its own close handler has answered).
    QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
    QVariant promise;
    // If show is missing or fails, promise stays invalid and an undefined QJSValue is returned.
    QMetaObject::invokeMethod(popup, "show", Q_RETURN_ARG(QVariant, promise));
    return promise.value<QJSValue>();
}

} // namespace tolva
