#include "features/notifications/reminder_agent.h"

#include "core/log.h"
#include "features/notifications/reminder_autostart.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace tolva {

namespace {
const QString kNotificationClickPrefix = QStringLiteral("quendrel-notification:");
} // namespace

QString notificationClickArgument(const std::optional<QString> &payload)
{
    return kNotificationClickPrefix + payload.value_or(QString());
}

std::optional<std::optional<QString>> notificationClickFromArgument(const QString &argument)
{
    if (!argument.startsWith(kNotificationClickPrefix))
        return std::nullopt;
    const QString payload = argument.mid(kNotificationClickPrefix.size());
    return payload.isEmpty() ? std::optional<QString>() : std::optional<QString>(payload);
}

ReminderAgent::ReminderAgent(QDBusConnection bus, QString pendingFile, QString applicationProgram, Launcher launch, QObject *parent)
    : QObject(parent)
    , _bus(std::move(bus))
    , _applicationProgram(std::move(applicationProgram))
    , _launch(std::move(launch))
    , _notifier(std::make_unique<DesktopNotifier>(_bus, std::move(pendingFile), nullptr, DesktopNotifier::Role::agent))
{
    // A click starts the application, or raises the running one, with the reminder's link.
    _notifier->setTapCallback([this](const std::optional<QString> &payload) {
        if (_launch)
            _launch({notificationClickArgument(payload)});
    });
    connect(_notifier.get(), &DesktopNotifier::shown, this, &ReminderAgent::checkDone);
    connect(_notifier.get(), &DesktopNotifier::closed, this, &ReminderAgent::checkDone);
    connect(_notifier.get(), &DesktopNotifier::applicationRuns, this, &ReminderAgent::stopDelivering);
    _notifier->setApplicationCheck([this] { return applicationRuns(); });
    // Without its bus the agent can neither show a reminder nor hear the application: it ends
    // with it. The bus library sends this signal on the connection itself when the socket
    // closes, so nothing wakes the agent to look.
    _bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                 QStringLiteral("Disconnected"), this, SLOT(busGone()));
    // Qt holds that signal back on the default session bus until the event loop has run once
    // (the program starts the agent from its loop for that reason); a slow look at the
    // connection stands behind it (one wake-up every half minute, nothing sent).
    auto *look = new QTimer(this);
    look->setInterval(kBusLookMs);
    connect(look, &QTimer::timeout, this, [this] {
        if (!_bus.isConnected())
            busGone();
    });
    look->start();
}

void ReminderAgent::busGone()
{
    if (_finished)
        return;
    logInfo(QStringLiteral("notif"), QStringLiteral("Bus de session fermé : l'agent des rappels s'arrête"));
    finish();
}

ReminderAgent::~ReminderAgent()
{
    if (_window)
        _window->cancel();
    if (_ownsName)
        releaseBusName(_bus, reminderAgentBusName());
    _bus.unregisterObject(kReminderAgentPath);
}

QCoro::Task<bool> ReminderAgent::start()
{
    if (!_bus.isConnected()) {
        logWarn(QStringLiteral("notif"), QStringLiteral("Pas de bus de session : rappels non affichés"));
        co_return false;
    }
    // The object before the name: a hand-over may come as soon as the name is ours.
    _bus.registerObject(kReminderAgentPath, this, QDBusConnection::ExportAllSlots);
    _ownsName = claimBusName(_bus, reminderAgentBusName());
    if (!_ownsName)
        co_return false;
    if (applicationRuns()) {
        finish();
        co_return false;
    }
    co_await _notifier->init();
    // The bus may have gone while this started, before its signal could say so.
    if (_notifier->idle() || !_bus.isConnected()) {
        finish();
        co_return false;
    }
    co_return true;
}

void ReminderAgent::HandOver()
{
    if (calledFromDBus() && !applicationRuns(message().service())) {
        logWarn(QStringLiteral("notif"), QStringLiteral("Relève refusée : demandée par ") + message().service() +
                                             QStringLiteral(", qui n'est pas l'application"));
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the application takes reminders over"));
        return;
    }
    stopDelivering();
}

bool ReminderAgent::applicationRuns(const QString &caller)
{
    // Asked first and alone: the usual answer, and the one call when nobody holds the name.
    if (caller.isEmpty() && !busNameHasOwner(_bus, applicationBusName()))
        return false;
    const std::optional<QString> owner = busNameOwner(_bus, applicationBusName());
    if (!owner || (!caller.isEmpty() && *owner != caller))
        return false;
    QString why;
    if (busConnectionRunsProgram(_bus, *owner, _applicationProgram, &why))
        return true;
    // Once per holder: the test comes before every delivery.
    if (std::exchange(_strangerHolder, *owner) != *owner)
        logWarn(QStringLiteral("notif"), QStringLiteral("Nom de l'application tenu par un autre programme (") + why + QStringLiteral(") : ignoré"));
    return false;
}

void ReminderAgent::stopDelivering()
{
    _handedOver = true;
    _notifier->releaseDelivery();
    // Another agent may start when the application ends again; this one stays only for the
    // clicks on what it showed.
    if (std::exchange(_ownsName, false))
        releaseBusName(_bus, reminderAgentBusName());
    // After the reply is on its way.
    QPointer<ReminderAgent> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->checkDone();
    });
}

void ReminderAgent::checkDone()
{
    if (_finished || !_notifier->pending().empty())
        return;
    if (_notifier->idle() || _windowOver) {
        finish();
        return;
    }
    if (!_window) {
        QPointer<ReminderAgent> self(this);
        _window = Timers::instance().start(kClickWindowMs, [self] {
            if (!self)
                return;
            self->_windowOver = true;
            self->checkDone();
        });
    }
}

void ReminderAgent::finish()
{
    if (std::exchange(_finished, true))
        return;
    if (_window)
        _window->cancel();
    if (std::exchange(_ownsName, false))
        releaseBusName(_bus, reminderAgentBusName());
    emit finished();
}

QString reminderAgentProgram()
{
    const QFileInfo program(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kReminderAgentProgramName);
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

void handRemindersToAgent(ProviderContainer *container, const std::function<void()> &startAgent)
{
    if (!container || !container->exists(notificationSinkProvider))
        return;
    auto *desktop = dynamic_cast<DesktopNotifier *>(container->read(notificationSinkProvider).get());
    // Reminders reach a closed application only once the learner said yes on this device.
    if (desktop && desktop->releaseDelivery() && startAgent && reminderConsentGiven(container->read(reminderAutostartProvider)))
        startAgent();
}

} // namespace tolva
