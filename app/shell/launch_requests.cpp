/*
 * Decides at start whether the launch arguments go to an instance that is already running, and
 * routes reminder clicks and hand-off URLs to the application. handToRunningInstance comes first.
 * When it returns false, this process has begun listening, and followLaunchRequests then reacts to
 * what later starts send through the same SingleInstance.
 */
#include "shell/launch_requests.h"

#include "features/notifications/local_notifier.h"
#include "features/notifications/reminder_agent.h"
#include "features/sharing/handoff_receiver.h"
#include "handoff/instance_channel.h"
#include "shell/boot.h"
#include "shell/single_instance.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace tolva {

bool handToRunningInstance(SingleInstance &instance, const QStringList &urls, bool alone)
{
    if (alone)
        return false;
    const QString socketPath = handoff::instanceSocketPath();
    // Waits up to 1000 ms for a running instance to take the URLs; if none takes them, this
    // process becomes the listener.
    if (handoff::sendToRunningInstance(urls, socketPath, 1000))
        return true;
    instance.listen(socketPath);
    return false;
}

void followLaunchRequests(QQmlApplicationEngine &engine, Boot &boot, SingleInstance &instance, const QStringList &urls)
{
    // A click on a reminder: the link opens once the application runs.
    const auto openReminderLink = [&boot](const std::optional<QString> &payload) {
        // Before the boot reaches the App stage there is no container to tell, so the payload is
        // stored on the notifier instead.
        ProviderContainer *container = boot.stage() == Boot::Stage::App ? boot.container() : nullptr;
        if (container)
            container->read(notificationSinkProvider)->tapped(payload);
        else
            DesktopNotifier::setLaunchPayload(payload);
    };
    for (const auto &argument : urls) {
        if (const auto click = notificationClickFromArgument(argument))
            openReminderLink(*click);
    }

    // Unlike the loop above, arguments that are not reminder clicks are passed on here to the
    // hand-off receiver as URLs.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &engine, [&engine, openReminderLink](const QStringList &arguments) {
        for (const auto &url : arguments) {
            if (const auto click = notificationClickFromArgument(url))
                openReminderLink(*click);
            else
                HandoffReceiver::instance().openUrl(url);
        }
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0))) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
}

} // namespace tolva
