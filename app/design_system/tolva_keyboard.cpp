#include "design_system/tolva_keyboard.h"

#include <QCoreApplication>
#include <QEvent>

namespace tolva {

TolvaKeyboard::TolvaKeyboard(QObject *parent)
    : QObject(parent)
{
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
    return QObject::eventFilter(watched, event);
}

void TolvaKeyboard::setInUse(bool inUse)
{
    if (inUse == _inUse)
        return;
    _inUse = inUse;
    emit inUseChanged();
}

} // namespace tolva
