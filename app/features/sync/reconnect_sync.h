#pragma once

// Synchronises when the network comes back and local changes wait to be sent (or the last
// synchronisation failed): five seconds after an offline reading is followed by an online one,
// unless the network drops again meanwhile. A first reading never counts as coming back.

#include "core/clock.h"
#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"
#include "features/sync/connectivity.h"

#include <QCoroTask>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

class ReconnectSync : public std::enable_shared_from_this<ReconnectSync> {
public:
    using ShouldSync = std::function<QCoro::Task<bool>()>;
    using Sync = std::function<QCoro::Task<void>()>;
    // A one-off reading: online or not.
    using Check = std::function<QCoro::Task<bool>()>;

    static constexpr qint64 kDelayMs = 5000;

    ReconnectSync(std::shared_ptr<ConnectivitySource> readings, ShouldSync shouldSync, Sync sync, Check check);
    ~ReconnectSync();

    // Follows the readings, then takes a one-off reading.
    void start();
    // A one-off reading, dropped when a stream reading arrives before it answers. Not awaited.
    void recheck();
    void dispose();

private:
    QCoro::Task<void> recheckNow();
    QCoro::Task<void> syncStep();
    void handle(bool online);

    std::shared_ptr<ConnectivitySource> _readings;
    ShouldSync _shouldSync;
    Sync _sync;
    Check _check;
    std::optional<bool> _lastOnline;
    std::shared_ptr<TimerHandle> _timer;
    QMetaObject::Connection _readingConnection;
    QMetaObject::Connection _errorConnection;
    bool _disposed = false;
    quint64 _readingCount = 0;
};

// Any connection other than "none".
bool isOnline(const QList<ConnectivityResult> &results);
// Whether the change log holds a row (false when it does not exist yet).
QCoro::Task<bool> hasUnsyncedChanges(AppDatabasePtr db);

// Reading it starts the watcher; it stops when the entry is disposed.
extern const Provider<std::shared_ptr<ReconnectSync>> reconnectSyncProvider;

} // namespace tolva
