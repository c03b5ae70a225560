#include "core/widgets/app_lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace tolva {

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{
}

AppLifecycle &AppLifecycle::platform()
{
    static AppLifecycle *adapter = [] {
        auto *a = new AppLifecycle(QCoreApplication::instance());
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QObject::connect(gui, &QGuiApplication::applicationStateChanged, a, &AppLifecycle::applicationStateChanged);
            // Once the event loop has ended nothing started now could finish (a foreground-time
            // write would keep the course database open past the exit): the shutdown is not
            // reported, and the window's teardown neither.
            QObject::connect(gui, &QCoreApplication::aboutToQuit, a, [a] { a->_quitting = true; });
        }
        return a;
    }();
    return *adapter;
}

void AppLifecycle::report(AppLifecycleState state)
{
    if (_quitting || state == _state)
        return;
    _state = state;
    emit stateChanged(state);
}

void AppLifecycle::applicationStateChanged(Qt::ApplicationState state)
{
    if (_windowAway)
        return; // a minimised window stays paused whatever the focus does
    switch (state) {
    case Qt::ApplicationActive:
        report(AppLifecycleState::resumed);
        break;
    case Qt::ApplicationInactive:
        report(AppLifecycleState::inactive);
        break;
    case Qt::ApplicationHidden:
        report(AppLifecycleState::hidden);
        break;
    case Qt::ApplicationSuspended:
        report(AppLifecycleState::paused);
        break;
    }
}

void AppLifecycle::watchWindow(QWindow *window)
{
    if (_window)
        disconnect(_window, nullptr, this, nullptr);
    _window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::windowVisibilityChanged);
}

void AppLifecycle::windowVisibilityChanged()
{
    if (!_window)
        return;
    const auto visibility = _window->visibility();
    // Only a minimised window is in the background: a hidden one is being closed, and a write
    // started then could not finish before the exit.
    const bool away = visibility == QWindow::Minimized;
    if (away == _windowAway)
        return;
    _windowAway = away;
    if (away) {
        report(AppLifecycleState::inactive);
        report(AppLifecycleState::hidden);
        report(AppLifecycleState::paused);
    } else {
        report(AppLifecycleState::hidden);
        report(AppLifecycleState::inactive);
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            report(AppLifecycleState::resumed);
    }
}

} // namespace tolva
