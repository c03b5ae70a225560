#include "features/notifications/local_notifier.h"

#include "core/log.h"
#include "core/next_signal.h"
#include "core/one_shot.h"
#include "core/async.h"
#include "core/errors.h"
#include "features/course_database/settings_repository.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"
#include "features/notifications/push_links.h"
#include "features/notifications/reminder_agent.h"
#include "core/routing/router.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <climits>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace tolva {

bool platformAsksNotificationPermission(const QString &productType)
{
    static const QStringList asking{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("macos"),
                                    QStringLiteral("osx")};
    return asking.contains(productType);
}

namespace {
const QString kDesktopNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// The click that started the application, for its notifier's init.
std::optional<std::optional<QString>> &launchPayload()
{
    static std::optional<std::optional<QString>> payload;
    return payload;
}

QDBusMessage busDaemonCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// Instances over different data folders are different applications' states.
QString busNameKey()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QStringLiteral("k") + QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

constexpr qint64 kAgentClockCheckMs = 5 * 60000;

bool isLocalHourQuiet(const QDateTime &at)
{
    return at.time().hour() < 10;
}

constexpr qint64 kLatestPlannedMs = 253402300799999; // 9999-12-31T23:59:59.999Z

// The plan holds a few dozen reminders; the marks, a few names.
constexpr qint64 kReminderFileMaxBytes = 1 << 20;

// Another program may have put anything in the plan's place: it is read only when it is a
// regular file (never through a link) of reasonable size.
nlohmann::ordered_json readJsonFile(const QString &path)
{
    if (path.isEmpty())
        return nlohmann::ordered_json();
    QString refusal;
    const auto bytes = private_files::readRegularFile(path, kReminderFileMaxBytes, &refusal);
    if (!bytes) {
        if (!refusal.isEmpty())
            logWarn(QStringLiteral("notif"), QStringLiteral("Fichier des rappels non lu (%1) : %2").arg(refusal, path));
        return nlohmann::ordered_json();
    }
    return nlohmann::ordered_json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
}

bool writeJsonFile(const QString &path, const nlohmann::ordered_json &json)
{
    return private_files::replaceFile(path, QByteArray::fromStdString(json.dump()));
}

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
    j["quietHours"] = n.quietHours;
    return j;
}

std::optional<QString> pendingOptionalText(const nlohmann::ordered_json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An entry of the plan, or why it cannot be one.
std::optional<ScheduledNotification> pendingNotificationFromJson(const nlohmann::ordered_json &j, QString &fault)
{
    using Json = nlohmann::ordered_json;
    if (!j.is_object()) {
        fault = QStringLiteral("not an object");
        return std::nullopt;
    }
    for (const char *key : {"id", "when"}) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) {
            fault = QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    // The other members may be missing or null, else of their own type.
    using Check = bool (*)(const Json &);
    const Check text = [](const Json &v) { return v.is_string(); };
    const std::pair<const char *, Check> members[] = {
        {"title", text},
        {"body", text},
        {"payload", text},
        {"shownMark", text},
        {"badge", [](const Json &v) { return v.is_number_integer(); }},
        {"quietHours", [](const Json &v) { return v.is_boolean(); }},
    };
    for (const auto &[key, is] : members) {
        const auto it = j.find(key);
        if (it != j.end() && !it->is_null() && !is(*it)) {
            fault = QStringLiteral("\"%1\" has the wrong type").arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    const auto badge = j.find("badge");
    if (badge != j.end() && badge->is_number_integer()
        && (badge->is_number_unsigned() ? badge->get<quint64>() > quint64(INT_MAX)
                                        : badge->get<qint64>() < INT_MIN || badge->get<qint64>() > INT_MAX)) {
        fault = QStringLiteral("\"badge\" is out of range");
        return std::nullopt;
    }
    // Between 1970 and the year 9999: the late rule subtracts times, which must not overflow.
    const Json &when = j.at("when");
    if (when.is_number_unsigned() ? when.get<quint64>() > quint64(kLatestPlannedMs) : when.get<qint64>() < 0) {
        fault = QStringLiteral("\"when\" is out of range");
        return std::nullopt;
    }
    ScheduledNotification n;
    n.id = j.at("id").get<qint64>();
    n.when = QDateTime::fromMSecsSinceEpoch(when.get<qint64>());
    n.title = pendingOptionalText(j, "title").value_or(QString());
    n.body = pendingOptionalText(j, "body").value_or(QString());
    n.badge = badge != j.end() && badge->is_number_integer() ? int(badge->get<qint64>()) : 0;
    n.payload = pendingOptionalText(j, "payload");
    n.shownMark = pendingOptionalText(j, "shownMark");
    const auto quiet = j.find("quietHours");
    n.quietHours = quiet != j.end() && quiet->is_boolean() && quiet->get<bool>();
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

QString applicationBusName()
{
    return QStringLiteral("app.quendrel.Application.") + busNameKey();
}

QString reminderAgentBusName()
{
    return QStringLiteral("app.quendrel.Reminders.") + busNameKey();
}

bool claimBusName(QDBusConnection &bus, const QString &name)
{
    if (!bus.isConnected())
        return false;
    auto call = busDaemonCall(QStringLiteral("RequestName"));
    call << name << uint(4); // DBUS_NAME_FLAG_DO_NOT_QUEUE
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverLimitMs);
    // 1: now the primary owner; 4: already was.
    const uint answer = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toUInt() : 0;
    return answer == 1 || answer == 4;
}

void releaseBusName(QDBusConnection &bus, const QString &name)
{
    if (!bus.isConnected())
        return;
    auto call = busDaemonCall(QStringLiteral("ReleaseName"));
    call << name;
    bus.call(call, QDBus::Block, kHandOverLimitMs);
}

bool busNameHasOwner(QDBusConnection &bus, const QString &name)
{
    if (!bus.isConnected())
        return false;
    auto call = busDaemonCall(QStringLiteral("NameHasOwner"));
    call << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverLimitMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString pendingFile, QObject *parent, Role role)
    : QObject(parent)
    , _bus(std::move(bus))
    , _pendingFile(std::move(pendingFile))
    , _role(role)
{
}

DesktopNotifier::~DesktopNotifier()
{
    for (auto &[id, timer] : _timers)
        timer->cancel();
    if (_ownsName)
        releaseBusName(_bus, applicationBusName());
}

void DesktopNotifier::setLaunchPayload(std::optional<QString> payload)
{
    launchPayload() = std::move(payload);
}

bool DesktopNotifier::releaseDelivery()
{
    _released = true;
    for (auto &[id, timer] : _timers)
        timer->cancel();
    _timers.clear();
    if (std::exchange(_ownsName, false))
        releaseBusName(_bus, applicationBusName());
    return !std::exchange(_pending, {}).empty();
}

QCoro::Task<void> DesktopNotifier::takeOverFromAgent()
{
    if (!_bus.isConnected())
        co_return;
    // The name first: an agent that starts from now on sees the application and ends, and a
    // running one stops before its next delivery or write.
    _ownsName = claimBusName(_bus, applicationBusName());
    auto call = QDBusMessage::createMethodCall(reminderAgentBusName(), kReminderAgentPath, kReminderAgentInterface,
                                               QStringLiteral("HandOver"));
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, kHandOverLimitMs));
    if (!watcher->isFinished())
        co_await NextSignal{watcher, &QDBusPendingCallWatcher::finished};
    const bool answered = !watcher->isError();
    watcher->deleteLater();
    if (answered || !busNameHasOwner(_bus, reminderAgentBusName()))
        co_return;
    // An agent holds its name but did not answer in time (it hangs, or is busy writing): it
    // must not write its old plan over this one, nor show a reminder again.
    if (endAgent())
        co_await agentGone();
}

namespace {

// Through the system calls: the C library's header for them declares no C linkage.
int openProcess(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int signalProcess(int process, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0));
}

std::optional<QString> askBusDaemon(QDBusConnection &bus, const QString &method, const QString &about)
{
    auto call = busDaemonCall(method);
    call << about;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toString();
}

// How many connections of the bus other than `except` were made by process `pid`; none when
// the bus does not say. A process that ended left its id to whatever starts next, while a
// connection it handed to another process goes on naming it.
std::optional<int> otherConnectionsOf(QDBusConnection &bus, uint pid, const QString &except)
{
    const QDBusMessage names = bus.call(busDaemonCall(QStringLiteral("ListNames")), QDBus::Block, kHandOverLimitMs);
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty())
        return std::nullopt;
    std::vector<QDBusPendingCall> asked;
    for (const QString &name : names.arguments().constFirst().toStringList()) {
        if (!name.startsWith(QLatin1Char(':')) || name == except)
            continue;
        auto call = busDaemonCall(QStringLiteral("GetConnectionUnixProcessID"));
        call << name;
        asked.push_back(bus.asyncCall(call, kHandOverLimitMs));
    }
    int count = 0;
    for (auto &call : asked) {
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        // A connection gone meanwhile has no answer.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toUInt() == pid)
            ++count;
    }
    return count;
}

// The process at the other end of a connection of the bus, held open while it is looked at:
// its id names no other process meanwhile.
class BusPeer {
public:
    // The process of `connection` (a unique name) when it is one of this user's and still
    // runs; none otherwise, `why` saying so.
    static std::unique_ptr<BusPeer> open(QDBusConnection &bus, const QString &connection, QString &why)
    {
        const auto pidText = askBusDaemon(bus, QStringLiteral("GetConnectionUnixProcessID"), connection);
        const auto uidText = askBusDaemon(bus, QStringLiteral("GetConnectionUnixUser"), connection);
        bool pidOk = false, uidOk = false;
        const uint pid = pidText ? pidText->toUInt(&pidOk) : 0;
        const uint uid = uidText ? uidText->toUInt(&uidOk) : 0;
        if (!pidOk || !uidOk || uid != ::geteuid() || pid <= 1 || pid > uint(INT_MAX)) {
            why = QStringLiteral("processus inconnu");
            return nullptr;
        }
        std::unique_ptr<BusPeer> peer(new BusPeer(pid));
        peer->_process = openProcess(pid_t(pid));
        if (peer->_process < 0) {
            why = QStringLiteral("processus %1 terminé").arg(pid);
            return nullptr;
        }
        // Its folder in /proc, opened while it still lived, is that of the same process.
        peer->_folder = ::open(QByteArray("/proc/" + QByteArray::number(pid)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (peer->_folder < 0) {
            why = QStringLiteral("processus %1 illisible").arg(pid);
            return nullptr;
        }
        if (signalProcess(peer->_process, 0) != 0) {
            why = QStringLiteral("processus %1 terminé").arg(pid);
            return nullptr;
        }
        return peer;
    }
    ~BusPeer()
    {
        if (_folder >= 0)
            ::close(_folder);
        if (_process >= 0)
            ::close(_process);
    }
    BusPeer(const BusPeer &) = delete;
    BusPeer &operator=(const BusPeer &) = delete;

    uint pid() const { return _pid; }
    // Exactly `program`, a canonical path (a program that only shares the start of its name is
    // another).
    bool runs(const QString &program) const
    {
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(_folder, "exe", target, sizeof target);
        return !program.isEmpty() && length > 0 && size_t(length) < sizeof target &&
               QFile::decodeName(QByteArray(target, length)) == program;
    }
    bool kill() const { return signalProcess(_process, SIGKILL) == 0; }

private:
    explicit BusPeer(uint pid)
        : _pid(pid)
    {
    }
    uint _pid;
    int _process = -1;
    int _folder = -1;
};

} // namespace

std::optional<QString> busNameOwner(QDBusConnection &bus, const QString &name)
{
    if (!bus.isConnected())
        return std::nullopt;
    return askBusDaemon(bus, QStringLiteral("GetNameOwner"), name);
}

bool busConnectionRunsProgram(QDBusConnection &bus, const QString &connection, const QString &program, QString *why)
{
    QString reason;
    const auto peer = BusPeer::open(bus, connection, reason);
    const QString canonical = QFileInfo(program).canonicalFilePath();
    if (peer && !peer->runs(canonical))
        reason = QStringLiteral("le processus %1 n'exécute pas %2").arg(peer->pid()).arg(QFileInfo(program).fileName());
    if (why)
        *why = reason;
    return peer && reason.isEmpty();
}

bool DesktopNotifier::endAgent()
{
    const QString name = reminderAgentBusName();
    const auto spared = [](const QString &why) {
        logWarn(QStringLiteral("notif"), QStringLiteral("Agent des rappels muet et impossible à arrêter : ") + why);
        return false;
    };
    const std::optional<QString> owner = askBusDaemon(_bus, QStringLiteral("GetNameOwner"), name);
    if (!owner)
        return false; // gone already
    QString why;
    const auto peer = BusPeer::open(_bus, *owner, why);
    if (!peer)
        return spared(why);
    // Never this process.
    if (pid_t(peer->pid()) == ::getpid())
        return spared(QStringLiteral("processus inconnu"));
    const QString agentProgram = QFileInfo(reminderAgentProgram()).canonicalFilePath();
    if (agentProgram.isEmpty())
        return spared(QStringLiteral("programme de l'agent absent"));
    if (!peer->runs(agentProgram))
        return spared(QStringLiteral("le processus %1 n'est pas l'agent").arg(peer->pid()));
    // It still holds the name itself: the same connection owns it, and no other connection
    // names this process (the holder may have handed its connection on and ended).
    const std::optional<QString> ownerNow = askBusDaemon(_bus, QStringLiteral("GetNameOwner"), name);
    const std::optional<int> others = otherConnectionsOf(_bus, peer->pid(), *owner);
    if (ownerNow != owner || !others || *others != 0)
        return spared(QStringLiteral("le processus %1 ne tient plus le nom").arg(peer->pid()));
    logWarn(QStringLiteral("notif"), QStringLiteral("Agent des rappels muet après %1 ms : arrêté (processus %2)").arg(kHandOverLimitMs).arg(peer->pid()));
    return peer->kill();
}

QCoro::Task<void> DesktopNotifier::agentGone()
{
    // Its name goes with its connection, when the process has ended.
    QDBusServiceWatcher watcher(reminderAgentBusName(), _bus, QDBusServiceWatcher::WatchForUnregistration);
    if (!busNameHasOwner(_bus, reminderAgentBusName()))
        co_return;
    OneShot<> gone;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &watcher, [gone]() mutable { gone.set(); });
    const auto limit = Timers::instance().start(kHandOverLimitMs, [gone]() mutable { gone.set(); });
    co_await gone.ready();
    limit->cancel();
    if (busNameHasOwner(_bus, reminderAgentBusName()))
        logWarn(QStringLiteral("notif"), QStringLiteral("Agent des rappels toujours présent"));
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
    // The agent shows nothing once it answered, and what it showed is out of the plan.
    if (_role == Role::application)
        co_await takeOverFromAgent();
    loadPending();
    // Started by a click on a reminder that the agent showed.
    if (_role == Role::application) {
        if (auto payload = std::exchange(launchPayload(), std::nullopt))
            tapped(*payload);
    }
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
    qint64 delay = std::max<qint64>(0, n.when.toMSecsSinceEpoch() - Clock::instance().nowMs());
    // Timers stand still while the machine sleeps: the agent looks at the clock again every
    // few minutes, so that a sleep does not delay a reminder by its length.
    if (_role == Role::agent)
        delay = std::min(delay, kAgentClockCheckMs);
    QPointer<DesktopNotifier> self(this);
    _timers[id] = Timers::instance().start(delay, [self, id] {
        if (self)
            self->fire(id);
    });
}

void DesktopNotifier::fire(qint64 id)
{
    _timers.erase(id);
    if (_released)
        return;
    const auto it = std::find_if(_pending.begin(), _pending.end(), [id](const ScheduledNotification &p) { return p.id == id; });
    if (it == _pending.end())
        return;
    // Long delays are cut to what a timer holds; wait again for what is left.
    if (it->when.toMSecsSinceEpoch() > Clock::instance().nowMs()) {
        arm(*it);
        return;
    }
    if (!stillDelivering())
        return;
    const ScheduledNotification n = *it;
    _pending.erase(it);
    savePending();
    // Woken long after its time (the machine slept): the late rule decides.
    const qint64 now = Clock::instance().nowMs();
    if (_role == Role::agent && now - n.when.toMSecsSinceEpoch() > kAgentClockCheckMs && !showLate(n, now))
        return;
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
    ++_inFlight;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, n, generation] {
        watcher->deleteLater();
        --_inFlight;
        if (generation != _generation)
            return;
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            logWarn(QStringLiteral("notif"), QStringLiteral("Service de notifications absent : ") + reply.error().name());
            record(n);
            return;
        }
        _delivered[reply.value()] = n;
        if (_role == Role::agent)
            recordShownMark(n);
        if (_shown)
            _shown(n);
        emit shown(n.id);
    });
}

// Nothing was really shown: an evergreen message stays unseen.
void DesktopNotifier::record(const ScheduledNotification &n)
{
    _recorded.push_back(n);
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
    if (_delivered.erase(id))
        emit closed();
}

void DesktopNotifier::savePending() const
{
    // After the release the plan belongs to the other process.
    if (_pendingFile.isEmpty() || _released)
        return;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &n : _pending)
        list.push_back(pendingNotificationJson(n));
    if (!writeJsonFile(_pendingFile, list))
        logWarn(QStringLiteral("notif"), QStringLiteral("Liste des rappels non enregistrée"));
}

bool DesktopNotifier::showLate(const ScheduledNotification &n, qint64 nowMs) const
{
    if (_role != Role::agent || nowMs - n.when.toMSecsSinceEpoch() >= kLateReminderLimitMs)
        return false;
    return !n.quietHours || !isLocalHourQuiet(QDateTime::fromMSecsSinceEpoch(nowMs, _zone));
}

void DesktopNotifier::loadPending()
{
    const auto list = readJsonFile(_pendingFile);
    if (!list.is_array())
        return;
    const qint64 now = Clock::instance().nowMs();
    std::vector<ScheduledNotification> late;
    for (size_t i = 0; i < list.size(); ++i) {
        QString fault;
        auto n = pendingNotificationFromJson(list[i], fault);
        if (!n) {
            logWarn(QStringLiteral("notif"), QStringLiteral("Rappel %1 du plan ignoré : %2").arg(i).arg(fault));
            continue;
        }
        n->when = n->when.toTimeZone(_zone);
        // A reminder whose time passed is stale for the application (the learner is there);
        // the agent shows a little late one once.
        if (n->when.toMSecsSinceEpoch() < now) {
            if (showLate(*n, now))
                late.push_back(*n);
            continue;
        }
        _pending.push_back(*n);
        arm(*n);
    }
    if (!stillDelivering())
        return;
    // Out of the plan before it is shown, so that nobody shows it again.
    savePending();
    for (const auto &n : late)
        show(n);
}

bool DesktopNotifier::stillDelivering()
{
    if (_released)
        return false;
    if (_role != Role::agent || !(_applicationRuns ? _applicationRuns() : busNameHasOwner(_bus, applicationBusName())))
        return true;
    // The application started and its hand-over has not reached this agent yet (or it gave
    // up waiting): the plan is the application's now.
    logInfo(QStringLiteral("notif"), QStringLiteral("L'application est lancée : l'agent cesse de livrer"));
    releaseDelivery();
    emit applicationRuns();
    return false;
}

void DesktopNotifier::recordShownMark(const ScheduledNotification &n) const
{
    if (!n.shownMark || _pendingFile.isEmpty())
        return;
    const QString path = shownMarksFile(_pendingFile);
    auto marks = readJsonFile(path);
    if (!marks.is_array())
        marks = nlohmann::ordered_json::array();
    marks.push_back(n.shownMark->toStdString());
    if (!writeJsonFile(path, marks))
        logWarn(QStringLiteral("notif"), QStringLiteral("Message affiché non marqué comme vu : ") + path);
}

std::vector<QString> DesktopNotifier::takeShownMarks()
{
    std::vector<QString> taken;
    if (_pendingFile.isEmpty())
        return taken;
    const QString path = shownMarksFile(_pendingFile);
    const auto marks = readJsonFile(path);
    QFile::remove(path);
    if (!marks.is_array())
        return taken;
    for (const auto &mark : marks) {
        if (mark.is_string())
            taken.push_back(QString::fromStdString(mark.get<std::string>()));
    }
    return taken;
}

QString pendingNotificationsFile()
{
    return dirs::applicationSupport() + QStringLiteral("/pending_notifications.json");
}

QString shownMarksFile(const QString &pendingFile)
{
    return QFileInfo(pendingFile).absolutePath() + QStringLiteral("/shown_reminders.json");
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
