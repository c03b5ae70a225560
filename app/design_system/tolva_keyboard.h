#pragma once

// Whether the learner is using the keyboard: a key was pressed after the last press of a mouse
// button, a finger or a pen. Focus rings show only for the keyboard, and a control that a screen
// hands the focus to (a new page's main action) takes it with a ring only then (`focusReason`).

#include "core/qml_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class TolvaKeyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TolvaKeyboard *create(QQmlEngine *, QJSEngine *) { return sharedQmlSingleton(&instance()); }

private:
    Q_PROPERTY(bool inUse READ inUse NOTIFY inUseChanged)
    // The reason to give forceActiveFocus: a keyboard reason (the ring shows) while the keyboard
    // is in use, another one otherwise.
    Q_PROPERTY(int focusReason READ focusReason NOTIFY inUseChanged)
public:
    // The one that watches the application's input (made with it on first use).
    static TolvaKeyboard &instance();

    bool inUse() const { return _inUse; }
    int focusReason() const { return _inUse ? Qt::TabFocusReason : Qt::OtherFocusReason; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Scrolls a vertical Flickable (a page, a list) for `key`: the arrows by a line, Page Up and
    // Page Down by a page less a line, Home and End to either end. False for another key or a
    // page that does not scroll, which then goes on to the items around.
    Q_INVOKABLE bool scrollByKey(QObject *flickable, int key) const;

    // Tab and Shift+Tab (`key`) on an item that has the keyboard without being a Tab stop (a
    // turned card's answer, given the focus as it shows): Tab goes to `next`, Shift+Tab to the
    // stop that Tab reaches just before `next`, so that both keys go round the same stops.
    // KeyNavigation.tab would also send Shift+Tab from `next` back to the item, which Tab never
    // reaches again: Shift+Tab went round a few stops only. False for another key or without a
    // usable `next`: the key goes on.
    Q_INVOKABLE bool passTab(QObject *next, int key) const;

signals:
    void inUseChanged();

private:
    explicit TolvaKeyboard(QObject *parent);
    void setInUse(bool inUse);

    bool _inUse = false;
};

} // namespace tolva
