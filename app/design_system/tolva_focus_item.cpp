#include "design_system/tolva_focus_item.h"

#include <QFocusEvent>

namespace tolva {

TolvaFocusItem::TolvaFocusItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void TolvaFocusItem::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        _keyboardGave = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        _keyboardGave = false;
        break;
    }
    setVisualFocus(_keyboardGave);
}

void TolvaFocusItem::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    setVisualFocus(false);
}

void TolvaFocusItem::setVisualFocus(bool visualFocus)
{
    if (_visualFocus == visualFocus)
        return;
    _visualFocus = visualFocus;
    emit visualFocusChanged();
}

} // namespace tolva

// Its own object: a program that uses nothing of Qt Quick (the reminder agent) then links none.
#include "moc_tolva_focus_item.cpp"
