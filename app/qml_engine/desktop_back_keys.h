#pragma once

// On a desktop, Escape and the mouse's back button do what the back arrow in front does: the
// sheet or dialog in front closes (when it may be dismissed), else the screen's own back
// control acts, with its own rules (a question before leaving a session, ...). Where no back
// control shows, the keys go on to the screen as before.
//
// A back control is an item with `property bool backControl: true` and a function
// `activate()` that does what a tap on it does; the one in front is the last visible one in
// the window's item tree (a page that comes in lies after the one it covers).
//
//   Window { id: window; DesktopBackKeys { window: window } }

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class DesktopBackKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit DesktopBackKeys(QObject *parent = nullptr);

    QQuickWindow *window() const { return _window; }
    void setWindow(QQuickWindow *window);

    // What the keys do, from the window's items: true when something went back or closed.
    static bool goBack(QQuickWindow *window);
    // The back control in front, none when no visible one.
    static QQuickItem *backControlInFront(QQuickItem *root);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> _window;
};

} // namespace tolva
