#pragma once

// An item that knows whether the keyboard gave it the focus (`visualFocus`): Tab, Backtab or a
// shortcut, or a screen that hands the focus on with TolvaKeyboard.focusReason while the keyboard
// is in use. A tap that gives it the focus does not count. QML's focus carries no reason in
// Qt 6.4, so the reason is read from the focus-in event here. The kit's button is made of it
// without loading Qt Quick Templates.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class TolvaFocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visualFocus READ visualFocus NOTIFY visualFocusChanged)
public:
    explicit TolvaFocusItem(QQuickItem *parent = nullptr);

    bool visualFocus() const { return _visualFocus; }

signals:
    void visualFocusChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setVisualFocus(bool visualFocus);

    bool _visualFocus = false;
    // Whether the keyboard gave the focus last time: the window coming back or a popup closing
    // gives it back for the same reason.
    bool _keyboardGave = false;
};

} // namespace tolva
