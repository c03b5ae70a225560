#pragma once

// The reminder agent (`quendrel-reminders`): delivers the application's plan while the
// application is closed. It starts at login from the user's autostart entry (written while
// reminders are on and the learner turned them on with this device) and when the application
// quits with something planned (after the same yes); it reads the plan that the application
// wrote, never the course database, and ends when nothing is left.
//
// Only one of the two delivers. Each holds its name on the session bus; the agent does not
// start while the application's name is held, and looks again before each delivery and each
// write of the plan. The application, once it holds its name, asks the agent to hand over
// (HandOver) and reads the plan only after the agent answered or is gone: an agent that does
// not answer within kHandOverLimitMs is ended. The agent stops its timers there; what it
// already showed is out of the plan, and the seen marks of what it showed wait in a file beside
// the plan for the application's next refresh (a show that was on its way still adds its mark).
// Only the application beside the agent counts: its name held by another program, or a
// hand-over asked by one, stops nothing (the learner's other programs share the session bus).

#include "core/clock.h"
#include "features/notifications/local_notifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// The argument that opens a reminder's link in the application. A start of the application
// with it hands it to the running instance when there is one, which raises its window.
QString notificationClickArgument(const std::optional<QString> &payload);
// The payload inside such an argument (an empty one: none); none for any other argument.
std::optional<std::optional<QString>> notificationClickFromArgument(const QString &argument);

class ReminderAgent : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quendrel.Reminders")
public:
    // Starts the application with the given arguments.
    using Launcher = std::function<void(const QStringList &arguments)>;

    // `applicationProgram`: the application's program, beside the agent's.
    ReminderAgent(QDBusConnection bus, QString pendingFile, QString applicationProgram, Launcher launch, QObject *parent = nullptr);
    ~ReminderAgent() override;

    // False when there is nothing to do: no session bus, the application runs, another agent
    // delivers, or nothing is planned. Called from the running event loop: its calls to the bus
    // block, and on the default session bus only a loop that ran lets a bus that goes end them.
    QCoro::Task<bool> start();

    bool handedOver() const { return _handedOver; }
    bool isFinished() const { return _finished; }
    const DesktopNotifier &notifier() const { return *_notifier; }

    // How long shown reminders keep the agent for their clicks once nothing else is planned.
    static constexpr qint64 kClickWindowMs = 12 * 3600000;
    // How often the agent looks whether its bus is still there.
    static constexpr int kBusLookMs = 30000;

public slots:
    // Called over the bus by the application at its start: no more deliveries from here. Asked
    // by any other connection than the application's (it holds the application's name and runs
    // the application's program, as this user), it is refused with an error and changes
    // nothing.
    void HandOver();

signals:
    // Nothing is left to do; the process may end.
    void finished();

private slots:
    // The session bus went away.
    void busGone();

private:
    // The application runs (it asked, or the agent saw it): no more deliveries from here.
    void stopDelivering();
    void checkDone();
    void finish();
    // The application holds its bus name: the name's owner is `caller` when one is given, and
    // a process of this user running the application's program.
    bool applicationRuns(const QString &caller = {});

    QDBusConnection _bus;
    QString _applicationProgram;
    // The last connection seen holding the application's name without being it.
    QString _strangerHolder;
    Launcher _launch;
    std::unique_ptr<DesktopNotifier> _notifier;
    bool _ownsName = false;
    bool _handedOver = false;
    bool _finished = false;
    bool _windowOver = false;
    std::shared_ptr<TimerHandle> _window;
};

// The agent's program beside the application's; empty when it is not there.
QString reminderAgentProgram();

// At the application's end: its notifier stops delivering and gives up the application's bus
// name; when something is planned and the learner turned reminders on with this device,
// `startAgent` is called. Nothing happens without a container or before the notifier was made.
void handRemindersToAgent(ProviderContainer *container, const std::function<void()> &startAgent);

} // namespace tolva
