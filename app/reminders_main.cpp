// The reminder agent's entry point (see features/notifications/reminder_agent.h).

#include "core/async.h"
#include "features/notifications/reminder_agent.h"
#include "handoff/private_files.h"

#include <QCoreApplication>
#include <QProcess>

int main(int argc, char *argv[])
{
    // The plan and the marks it writes are for this user only.
    tolva::private_files::restrictNewFileModes();
    QCoreApplication app(argc, argv);
    // The application's name: the plan is in its data folder.
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    const QString application = QCoreApplication::applicationDirPath() + QStringLiteral("/quendrel");
    tolva::ReminderAgent agent(QDBusConnection::sessionBus(), tolva::pendingNotificationsFile(),
                               [application](const QStringList &arguments) { QProcess::startDetached(application, arguments); });
    QObject::connect(&agent, &tolva::ReminderAgent::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Done already when the bus went away while it started: the quit above needs the loop.
    if (!QCoro::waitFor(agent.start()) || agent.isFinished())
        return 0;
    return app.exec();
}
