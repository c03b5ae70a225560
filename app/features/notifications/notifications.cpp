#include "features/notifications/notifications.h"

#include "core/log.h"

namespace tolva {

QCoro::Task<void> Notifications::initAndRefresh()
{
    setState(state() + 1);
    co_return;
}

QCoro::Task<void> Notifications::refresh()
{
    ++_refreshes;
    co_return;
}

const NotifierProvider<Notifications> notificationsProvider(QStringLiteral("notificationsProvider"));

void firebaseMessagingBackgroundHandler(const QString &messageText)
{
    logInfo(QStringLiteral("push"), QStringLiteral("Message background reçu: ") + messageText);
}

namespace {
PushMessaging::BackgroundHandler g_handler = nullptr;
}

void PushMessaging::registerBackgroundHandler(BackgroundHandler handler)
{
    g_handler = handler;
}

PushMessaging::BackgroundHandler PushMessaging::backgroundHandler()
{
    return g_handler;
}

} // namespace tolva
