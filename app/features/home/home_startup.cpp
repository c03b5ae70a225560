#include "features/home/home_startup.h"

#include <QCoreApplication>

namespace tolva {

void StartupMessagesCompleter::complete()
{
    if (std::exchange(_done, true))
        return;
    for (auto h : std::exchange(_waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<void> StartupMessagesCompleter::wait(std::shared_ptr<StartupMessagesCompleter> self)
{
    if (!self->_done) {
        Awaiter waiting{self.get()};
        co_await waiting;
    }
}

const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider(
    QStringLiteral("homeStartupMessagesShownProvider"), [](Ref &) { return std::make_shared<StartupMessagesCompleter>(); });

} // namespace tolva
