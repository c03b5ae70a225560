// The reminder agent's entry point (see features/notifications/reminder_agent.h).

#include "core/async.h"
#include "features/notifications/reminder_agent.h"
#include "handoff/private_files.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The plan and the marks it writes are for this user only.
    tolva::private_files::restrictNewFileModes();
    QCoreApplication app(argc, argv);
    // The application's name: the plan is in its data folder.
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    const QString application = QCoreApplication::applicationDirPath() + QStringLiteral("/quendrel");
    tolva::ReminderAgent agent(QDBusConnection::sessionBus(), tolva::pendingNotificationsFile(), application,
                               [application](const QStringList &arguments) { QProcess::startDetached(application, arguments); });
    QObject::connect(&agent, &tolva::ReminderAgent::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The agent starts inside the event loop. Qt delivers nothing of the default session bus
    // until that loop has run once, not even the bus's end: a blocking call made before it,
    // during which the bus went away (a session that ends as the application quits and starts
    // the agent), waited for ever.
    QTimer::singleShot(0, &app, [&agent, &app] {
        tolva::startDetached([](tolva::ReminderAgent &agent, QCoreApplication &app) -> QCoro::Task<void> {
            // Done already when the bus went away while it started.
            if (!co_await agent.start() || agent.isFinished())
                app.quit();
        }(agent, app));
    });
    return app.exec();
}
