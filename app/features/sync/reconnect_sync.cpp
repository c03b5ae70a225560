/*
 * Starts a sync after the network comes back: stream readings from the connectivity source and
 * one-off checks both feed handle, which arms a kDelayMs timer only when an online reading follows
 * a known offline one, and cancels it when a reading says offline. When the timer fires, syncStep
 * asks the injected predicate and then syncs. A count of stream readings lets a slow one-off check
 * drop its answer. Every callback holds a weak pointer, and dispose stops the timer and both
 * connections. The provider wires the callbacks to the container.
 */
#include "features/sync/reconnect_sync.h"

#include "core/async.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/languages/language_providers.h"
#include "features/sync/sync_controller.h"

#include <QPointer>

namespace tolva {

ReconnectSync::ReconnectSync(std::shared_ptr<ConnectivitySource> readings, ShouldSync shouldSync, Sync sync, Check check)
    : _readings(std::move(readings))
    , _shouldSync(std::move(shouldSync))
    , _sync(std::move(sync))
    , _check(std::move(check))
{
}

ReconnectSync::~ReconnectSync()
{
    dispose();
}

void ReconnectSync::start()
{
    if (_readings) {
        // start needs the watcher to be owned by a shared_ptr: otherwise the weak pointer never
        // locks and recheckNow's shared_from_this throws std::bad_weak_ptr.
        std::weak_ptr<ReconnectSync> weak = weak_from_this();
        _readingConnection = QObject::connect(_readings.get(), &ConnectivitySource::changed, _readings.get(),
                                              [weak](const QList<ConnectivityResult> &results) {
                                                  if (auto self = weak.lock()) {
                                                      // Counted before handling so that a one-off check
                                                      // that was already awaiting sees that a newer
                                                      // reading arrived.
                                                      ++self->_readingCount;
                                                      self->handle(isOnline(results));
                                                  }
                                              });
        _errorConnection = QObject::connect(_readings.get(), &ConnectivitySource::failed, _readings.get(), [](const QString &error) {
            logError(QStringLiteral("sync"), QStringLiteral("Connectivity stream"),
                     std::make_exception_ptr(std::runtime_error(error.toStdString())));
        });
    }
    recheck();
}

void ReconnectSync::recheck()
{
    startDetached(recheckNow());
}

QCoro::Task<void> ReconnectSync::recheckNow()
{
    // The strong reference keeps the watcher alive across the await even if its owner drops it.
    auto self = shared_from_this();
    // Taken before the await: if the count differs afterwards, a stream reading was handled
    // meanwhile and this check's answer is older.
    const quint64 count = self->_readingCount;
    std::optional<bool> online;
    try {
        online = co_await self->_check();
    } catch (...) {
        logError(QStringLiteral("sync"), QStringLiteral("Connectivity check"), std::current_exception());
    }
    // A stream reading that came meanwhile is newer than this one.
    if (online && self->_readingCount == count)
        self->handle(*online);
}

void ReconnectSync::handle(bool online)
{
    if (_disposed)
        return;
    // Only a transition from a known offline counts. With _lastOnline empty (the first reading)
    // the comparison with false fails, so offline then online arms the timer, while online then
    // online, or a first online reading, does not.
    const bool cameBack = online && _lastOnline == false;
    _lastOnline = online;
    if (!online) {
        // Going offline during the delay drops the pending sync.
        if (auto timer = std::exchange(_timer, nullptr))
            timer->cancel();
        return;
    }
    if (!cameBack)
        return;
    // Defensive: a timer left from an earlier come-back is replaced, so the delay restarts from
    // this reading.
    if (auto timer = std::exchange(_timer, nullptr))
        timer->cancel();
    std::weak_ptr<ReconnectSync> weak = weak_from_this();
    _timer = Timers::instance().start(kDelayMs, [weak] {
        if (auto self = weak.lock()) {
            // Cleared before syncing so that a later handle does not cancel a timer that already
            // fired.
            self->_timer.reset();
            startDetached(self->syncStep());
        }
    });
}

QCoro::Task<void> ReconnectSync::syncStep()
{
    auto self = shared_from_this();
    try {
        if (!co_await self->_shouldSync())
            co_return;
        // dispose may have run while _shouldSync was awaited.
        if (self->_disposed)
            co_return;
        logInfo(QStringLiteral("sync"), QStringLiteral("Network back with changes to send: sync"));
        co_await self->_sync();
    } catch (...) {
        logError(QStringLiteral("sync"), QStringLiteral("Sync on reconnect"), std::current_exception());
    }
}

void ReconnectSync::dispose()
{
    // Setting the flag stops handle and any syncStep still in flight. Repeating dispose (from
    // onDispose and then from the destructor) finds no timer and invalid connections, so it does
    // nothing more.
    _disposed = true;
    if (auto timer = std::exchange(_timer, nullptr))
        timer->cancel();
    QObject::disconnect(_readingConnection);
    QObject::disconnect(_errorConnection);
}

bool isOnline(const QList<ConnectivityResult> &results)
{
    // An empty list counts as offline.
    return std::any_of(results.begin(), results.end(), [](ConnectivityResult r) { return r != ConnectivityResult::none; });
}

QCoro::Task<bool> hasUnsyncedChanges(AppDatabasePtr db)
{
    // The catalogue is checked first, so a database without the change log table answers false
    // instead of failing the query.
    if ((co_await db->customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'new_elem'"))).empty())
        co_return false;
    co_return !(co_await db->customSelect(QStringLiteral("SELECT 1 FROM new_elem LIMIT 1"))).empty();
}

namespace {

// A failed synchronisation is retried; otherwise only pending changes call for one.
QCoro::Task<bool> reconnectShouldSync(QPointer<ProviderContainer> container)
{
    // The QPointer is null once the container is destroyed: no sync is asked for.
    if (!container)
        co_return false;
    if (container->read(syncControllerProvider).hasError())
        co_return true;
    co_return co_await hasUnsyncedChanges(container->read(appDatabaseProvider));
}

// Not while a course switch runs: it is about to change the database.
QCoro::Task<void> reconnectRunSync(QPointer<ProviderContainer> container)
{
    if (!container || container->read(languageSwitchProgressProvider).phase != LanguageSwitchPhase::idle)
        co_return;
    co_await container->readNotifier(syncControllerProvider).syncInBackground();
}

QCoro::Task<bool> reconnectCheck(std::shared_ptr<ConnectivitySource> source)
{
    // With no source the check reports offline.
    co_return source && isOnline(source->current());
}

} // namespace

const Provider<std::shared_ptr<ReconnectSync>> reconnectSyncProvider(QStringLiteral("reconnectSyncProvider"), [](Ref &ref) {
    const auto source = ref.read(connectivityProvider);
    // The callbacks can outlive the container, so they hold a guarded pointer to it.
    QPointer<ProviderContainer> container(&ref.container());
    auto watcher = std::make_shared<ReconnectSync>(
        source, [container] { return reconnectShouldSync(container); }, [container] { return reconnectRunSync(container); },
        [source] { return reconnectCheck(source); });
    watcher->start();
    ref.onDispose([watcher] { watcher->dispose(); });
    return watcher;
});

} // namespace tolva
