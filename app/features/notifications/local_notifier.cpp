#include "features/notifications/local_notifier.h"

#include "core/log.h"
#include "core/next_signal.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/storage/settings_repository.h"
#include "core/storage/app_directories.h"
#include "features/notifications/push_links.h"
#include "navigation/app_router.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
const QString kDesktopNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

nlohmann::ordered_json pendingNotificationJson(const ScheduledNotification &n)
{
    nlohmann::ordered_json j;
    j["id"] = n.id;
    j["title"] = n.title.toStdString();
    j["body"] = n.body.toStdString();
    j["when"] = n.when.toMSecsSinceEpoch();
    j["badge"] = n.badge;
    j["payload"] = n.payload ? nlohmann::ordered_json(n.payload->toStdString()) : nlohmann::ordered_json();
    j["shownMark"] = n.shownMark ? nlohmann::ordered_json(n.shownMark->toStdString()) : nlohmann::ordered_json();
    return j;
}

std::optional<QString> pendingOptionalText(const nlohmann::ordered_json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<ScheduledNotification> pendingNotificationFromJson(const nlohmann::ordered_json &j)
{
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer() || !j.contains("when") ||
        !j["when"].is_number_integer())
        return std::nullopt;
    ScheduledNotification n;
    n.id = j["id"].get<qint64>();
    n.title = pendingOptionalText(j, "title").value_or(QString());
    n.body = pendingOptionalText(j, "body").value_or(QString());
    n.when = QDateTime::fromMSecsSinceEpoch(j["when"].get<qint64>());
    n.badge = j.value("badge", 0);
    n.payload = pendingOptionalText(j, "payload");
    n.shownMark = pendingOptionalText(j, "shownMark");
    return n;
}
// Marks an evergreen message as seen once it was really shown, in the current course.
QCoro::Task<void> markNotificationShown(QPointer<ProviderContainer> container, ScheduledNotification n)
{
    if (!n.shownMark || !container)
        co_return;
    std::exception_ptr failure;
    try {
        const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
        co_await settings->setLocalParam(*n.shownMark, QStringLiteral("true"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("notif"), QStringLiteral("Message affiché non marqué comme vu : ") + describeError(failure).text);
}
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString pendingFile, QObject *parent)
    : QObject(parent)
    , _bus(std::move(bus))
    , _pendingFile(std::move(pendingFile))
{
}

DesktopNotifier::~DesktopNotifier()
{
    for (auto &[id, timer] : _timers)
        timer->cancel();
}

QCoro::Task<void> DesktopNotifier::init()
{
    if (_initialised)
        co_return;
    _initialised = true;
    const QTimeZone system = QTimeZone::systemTimeZone();
    if (system.isValid())
        _zone = system;
    else
        logError(QStringLiteral("notif"), QStringLiteral("Fuseau local indisponible — UTC"));
    if (_bus.isConnected()) {
        _bus.connect(kDesktopNotificationsService, kDesktopNotificationsPath, kDesktopNotificationsInterface,
                     QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        _bus.connect(kDesktopNotificationsService, kDesktopNotificationsPath, kDesktopNotificationsInterface,
                     QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    }
    // A desktop application is never launched by a click on one of its notifications: the
    // click reaches the running application, or nothing when it is closed.
    loadPending();
}

QCoro::Task<void> DesktopNotifier::schedule(ScheduledNotification n)
{
    if (n.when.toMSecsSinceEpoch() < Clock::instance().nowMs())
        co_return;
    n.when = n.when.toTimeZone(_zone);
    n.id &= 0x7fffffff;
    std::erase_if(_pending, [&](const ScheduledNotification &p) { return p.id == n.id; });
    if (auto timer = _timers.find(n.id); timer != _timers.end()) {
        timer->second->cancel();
        _timers.erase(timer);
    }
    _pending.push_back(n);
    savePending();
    arm(n);
}

QCoro::Task<void> DesktopNotifier::cancelAll()
{
    ++_generation;
    for (auto &[id, timer] : _timers)
        timer->cancel();
    _timers.clear();
    _pending.clear();
    savePending();
    const auto delivered = std::exchange(_delivered, {});
    if (!_bus.isConnected())
        co_return;
    for (const auto &[dbusId, n] : delivered) {
        auto close = QDBusMessage::createMethodCall(kDesktopNotificationsService, kDesktopNotificationsPath,
                                                    kDesktopNotificationsInterface, QStringLiteral("CloseNotification"));
        close << dbusId;
        _bus.asyncCall(close);
    }
}

QCoro::Task<bool> DesktopNotifier::serviceAnswers()
{
    if (!_bus.isConnected())
        co_return false;
    auto call = QDBusMessage::createMethodCall(kDesktopNotificationsService, kDesktopNotificationsPath,
                                               kDesktopNotificationsInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, 5000));
    if (!watcher->isFinished())
        co_await NextSignal{watcher, &QDBusPendingCallWatcher::finished};
    const bool answered = !watcher->isError();
    watcher->deleteLater();
    co_return answered;
}

QCoro::Task<bool> DesktopNotifier::requestPermission()
{
    // Desktops ask for no permission: notifications may be shown when a service answers.
    co_return co_await serviceAnswers();
}

QCoro::Task<bool> DesktopNotifier::hasPermission()
{
    co_return co_await serviceAnswers();
}

QCoro::Task<void> DesktopNotifier::setBadgeCount(int)
{
    co_return;
}

void DesktopNotifier::arm(const ScheduledNotification &n)
{
    const qint64 id = n.id;
    const qint64 delay = std::max<qint64>(0, n.when.toMSecsSinceEpoch() - Clock::instance().nowMs());
    QPointer<DesktopNotifier> self(this);
    _timers[id] = Timers::instance().start(delay, [self, id] {
        if (self)
            self->fire(id);
    });
}

void DesktopNotifier::fire(qint64 id)
{
    _timers.erase(id);
    const auto it = std::find_if(_pending.begin(), _pending.end(), [id](const ScheduledNotification &p) { return p.id == id; });
    if (it == _pending.end())
        return;
    // Long delays are cut to what a timer holds; wait again for what is left.
    if (it->when.toMSecsSinceEpoch() > Clock::instance().nowMs()) {
        arm(*it);
        return;
    }
    const ScheduledNotification n = *it;
    _pending.erase(it);
    savePending();
    show(n);
}

void DesktopNotifier::show(const ScheduledNotification &n)
{
    if (!_bus.isConnected()) {
        record(n);
        return;
    }
    auto call = QDBusMessage::createMethodCall(kDesktopNotificationsService, kDesktopNotificationsPath,
                                               kDesktopNotificationsInterface, QStringLiteral("Notify"));
    // A click on the notification itself is the "default" action.
    call << QStringLiteral("Quendrel") << uint(0) << QStringLiteral("quendrel") << n.title << n.body
         << QStringList{QStringLiteral("default"), n.title} << QVariantMap{} << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, 5000), this);
    const quint64 generation = _generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, n, generation] {
        watcher->deleteLater();
        if (generation != _generation)
            return;
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            logWarn(QStringLiteral("notif"), QStringLiteral("Service de notifications absent : ") + reply.error().name());
            record(n);
            return;
        }
        _delivered[reply.value()] = n;
        if (_shown)
            _shown(n);
        emit shown(n.id);
    });
}

void DesktopNotifier::record(const ScheduledNotification &n)
{
    _recorded.push_back(n);
    if (_shown)
        _shown(n);
    emit shown(n.id);
}

void DesktopNotifier::onActionInvoked(uint id, const QString &)
{
    const auto it = _delivered.find(id);
    if (it == _delivered.end())
        return;
    if (_tap)
        _tap(it->second.payload);
}

void DesktopNotifier::onNotificationClosed(uint id, uint)
{
    _delivered.erase(id);
}

void DesktopNotifier::savePending() const
{
    if (_pendingFile.isEmpty())
        return;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &n : _pending)
        list.push_back(pendingNotificationJson(n));
    QDir().mkpath(QFileInfo(_pendingFile).absolutePath());
    QSaveFile file(_pendingFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(list.dump())) < 0 || !file.commit())
        logWarn(QStringLiteral("notif"), QStringLiteral("Liste des rappels non enregistrée"));
}

void DesktopNotifier::loadPending()
{
    QFile file(_pendingFile);
    if (_pendingFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const auto list = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!list.is_array())
        return;
    const qint64 now = Clock::instance().nowMs();
    for (const auto &j : list) {
        auto n = pendingNotificationFromJson(j);
        // A reminder whose time passed while the application was closed is stale.
        if (!n || n->when.toMSecsSinceEpoch() < now)
            continue;
        n->when = n->when.toTimeZone(_zone);
        _pending.push_back(*n);
        arm(*n);
    }
    savePending();
}

QString pendingNotificationsFile()
{
    return dirs::applicationSupport() + QStringLiteral("/pending_notifications.json");
}

LocalNotifierPtr makeApplicationNotifier(ProviderContainer &container, QDBusConnection bus, QString pendingFile)
{
    auto notifier = std::make_shared<DesktopNotifier>(std::move(bus), std::move(pendingFile));
    QPointer<ProviderContainer> owner(&container);
    notifier->setTapCallback([owner](const std::optional<QString> &payload) {
        const auto action = resolveLocalNotificationPayload(payload);
        if (action && owner)
            performPushAction(*action, owner->read(routerProvider));
    });
    notifier->setShownCallback([owner](const ScheduledNotification &n) { startDetached(markNotificationShown(owner, n)); });
    return notifier;
}

const Provider<LocalNotifierPtr> notificationSinkProvider(QStringLiteral("notificationSinkProvider"), [](Ref &ref) {
    return makeApplicationNotifier(ref.container(), QDBusConnection::sessionBus(), pendingNotificationsFile());
});

} // namespace tolva
