/*
 * Runs one synchronisation. It reads the server address from the container and builds a separate
 * database handle on the given database's connection. The engine then runs inside the progress
 * port, and its progress goes to the port's callback. syncRunnerProvider returns this function as
 * the default runner.
 */
#include "features/sync/sync_runner.h"

#include "features/sync/sync_engine.h"
#include "features/sync/sync_progress.h"

namespace tolva {

QCoro::Task<SyncResult> runSyncOnThisPlatform(ProviderContainer &container, AppDatabasePtr database, SyncRunOptions options)
{
    const QUrl url = container.read(syncUrlProvider);
    // The run's own handle on the course database: same worker, same file.
    auto handle = std::make_shared<SqlDatabase>(database->connection());
    // Captures the handle, address and options by value, so the body does not depend on this
    // coroutine's locals once it is handed to withSyncProgressPort.
    std::function<QCoro::Task<SyncResult>(SyncProgressPort)> body = [handle, url, options](SyncProgressPort port) {
        return runSync(handle, options.authenticationMethod, options.email, options.password, options.timeoutMs, url,
                       options.isAccountSwitch, options.info, port.callback());
    };
    co_return co_await withSyncProgressPort<SyncResult>(container, std::move(body));
}

const Provider<SyncRunner> syncRunnerProvider(QStringLiteral("syncRunnerProvider"), [](Ref &) { return SyncRunner(runSyncOnThisPlatform); });

} // namespace tolva
