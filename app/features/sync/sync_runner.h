#pragma once

// Runs a synchronisation for the controller: reads the server address, opens the progress
// port, and runs the engine with a database handle of its own. Callers go through
// syncRunnerProvider, so that tests can replace the runner.

#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"
#include "features/sync/sync_result.h"
#include "features/sync/sync_wire.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

struct SyncRunOptions {
    std::optional<QString> authenticationMethod;
    QString email;
    SyncInfo info;
    bool isAccountSwitch = false;
    QString password;
    qint64 timeoutMs = 31000;
};

// UI thread; the container must outlive the run.
QCoro::Task<SyncResult> runSyncOnThisPlatform(ProviderContainer &container, AppDatabasePtr database, SyncRunOptions options);

using SyncRunner = std::function<QCoro::Task<SyncResult>(ProviderContainer &, AppDatabasePtr, SyncRunOptions)>;
extern const Provider<SyncRunner> syncRunnerProvider;

} // namespace tolva
