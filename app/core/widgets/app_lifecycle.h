#pragma once

// The application's life cycle: the window's and the application's states mapped to resumed,
// inactive, hidden, paused and detached. Nothing is reported at launch: the application
// starts resumed, and each change after that is reported once.

#include <QObject>
#include <QPointer>

class QWindow;

namespace tolva {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // The adapter of this process, over QGuiApplication.
    static AppLifecycle &platform();

    AppLifecycleState state() const { return _state; }
    // Follows a window: minimised moves to hidden then paused.
    void watchWindow(QWindow *window);
    // Reports `state` when it differs from the last one (the platform mapping calls it; tests
    // too).
    void report(AppLifecycleState state);

signals:
    void stateChanged(tolva::AppLifecycleState state);

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void windowVisibilityChanged();

    AppLifecycleState _state = AppLifecycleState::resumed;
    QPointer<QWindow> _window;
    bool _windowAway = false;
    bool _quitting = false;
};

} // namespace tolva
