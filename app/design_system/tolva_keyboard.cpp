/*
 * Tracks whether the keyboard is in use by filtering every application event: a key press sets it,
 * and a mouse, touch or pen press clears it. The same singleton moves focus for Tab and Shift+Tab
 * and scrolls Flickables by key, reaching items only through their properties and invokable
 * methods.
 */
#include "design_system/tolva_keyboard.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

namespace tolva {

TolvaKeyboard::TolvaKeyboard(QObject *parent)
    : QObject(parent)
{
    // A filter on the application object sees the events of every object before they reach it.
    QCoreApplication::instance()->installEventFilter(this);
}

TolvaKeyboard &TolvaKeyboard::instance()
{
    static TolvaKeyboard *keyboard = new TolvaKeyboard(QCoreApplication::instance());
    return *keyboard;
}

bool TolvaKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setInUse(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setInUse(false);
        break;
    default:
        break;
    }
    // Never consumes the event: it only observes.
    return QObject::eventFilter(watched, event);
}

void TolvaKeyboard::setInUse(bool inUse)
{
    if (inUse == _inUse)
        return;
    _inUse = inUse;
    emit inUseChanged();
}

bool TolvaKeyboard::passTab(QObject *next, int key) const
{
    if (!next || !next->property("visible").toBool() || !next->property("enabled").toBool()
        || (key != Qt::Key_Tab && key != Qt::Key_Backtab))
        return false;
    // Through the item's invokable methods: the programs without Qt Quick (the reminders) link
    // this library too.
    QObject *target = next;
    if (key == Qt::Key_Backtab) {
        QQuickItem *before = nullptr;
        // nextItemInFocusChain(false) gives the stop before next, the one that Tab reaches just
        // before it.
        if (!QMetaObject::invokeMethod(next, "nextItemInFocusChain", Q_RETURN_ARG(QQuickItem *, before), Q_ARG(bool, false)))
            return false;
        target = static_cast<QObject *>(before);
        // No item, or a chain that comes back to next itself, leaves the key to go on.
        if (!target || target == next)
            return false;
    }
    return QMetaObject::invokeMethod(target, "forceActiveFocus",
                                     Q_ARG(Qt::FocusReason, key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason));
}

bool TolvaKeyboard::scrollByKey(QObject *flickable, int key) const
{
    if (!flickable)
        return false;
    constexpr qreal line = 48;
    const qreal height = flickable->property("height").toReal();
    // top and bottom bound contentY, and bottom never falls under top: originY 0, no margins,
    // contentHeight 1000 and height 400 give 0 to 600.
    const qreal top = flickable->property("originY").toReal() - flickable->property("topMargin").toReal();
    const qreal bottom = std::max(top, flickable->property("originY").toReal() + flickable->property("contentHeight").toReal()
                                           + flickable->property("bottomMargin").toReal() - height);
    if (bottom <= top)
        return false;
    // A page keeps one line of overlap but is never less than a line: height 400 gives 352, height
    // 60 gives 48.
    const qreal page = std::max(line, height - line);
    const qreal y = flickable->property("contentY").toReal();
    qreal to;
    switch (key) {
    case Qt::Key_Down:
        to = y + line;
        break;
    case Qt::Key_Up:
        to = y - line;
        break;
    case Qt::Key_PageDown:
        to = y + page;
        break;
    case Qt::Key_PageUp:
        to = y - page;
        break;
    case Qt::Key_Home:
        to = top;
        break;
    case Qt::Key_End:
        to = bottom;
        break;
    default:
        return false;
    }
    flickable->setProperty("contentY", std::clamp(to, top, bottom));
    return true;
}

} // namespace tolva
