#pragma once

// Dialogs and bottom sheets opened from anywhere (`TolvaModal` in QML): each is made for one
// use over the window of `context` and destroyed when it closes.

#include "core/qml_singleton.h"

#include <QJSValue>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

namespace tolva {

class TolvaModal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TolvaModal *create(QQmlEngine *, QJSEngine *) { return applicationQmlSingleton<TolvaModal>(); }

private:
public:
    explicit TolvaModal(QObject *parent)
        : QObject(parent)
    {
    }

    // Options: title, confirmLabel, cancelLabel, content, contentWidget, isDestructive,
    // cancelByDefault, confirmAction, cancelAction. Returns a promise of true, false or null.
    Q_INVOKABLE QJSValue showDialog(QObject *context, const QVariantMap &options);
    // `child` is a Component, an Item or the address of a QML file (made with
    // `childProperties`) shown in the sheet; its code closes the sheet with
    // `sheet.closeWith(value)` through the `sheet` property it is given when it has one.
    // Returns a promise of that value (null when dragged away or dismissed).
    Q_INVOKABLE QJSValue showSheet(QObject *context, const QVariant &child, const QString &title = {},
                                   const QVariantMap &childProperties = {});

private:
    QJSValue open(QObject *context, const char *file, QVariantMap properties);
};

} // namespace tolva
