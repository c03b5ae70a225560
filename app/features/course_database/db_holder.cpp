/*
 * Keeps the current course database in the state container and closes each replaced database one
 * swap later. swap makes the new database current at once, waits for the close of the database
 * retired by the previous swap, then retires the one it replaced. closeRetired hands the retired
 * database to a detached close and shares that close's completion with every caller until it ends.
 * watchTables ties a provider to writes on some tables and to swaps.
 */
#include "features/course_database/db_holder.h"

#include "core/async.h"
#include "core/database/database_errors.h"

#include <QCoreApplication>

namespace tolva {

// --- DbHolder ------------------------------------------------------------------------------

DbHolder::DbHolder(AppDatabasePtr initial)
    : _initial(std::move(initial))
{
}

DbHolder::~DbHolder() = default;

AppDatabase *DbHolder::build()
{
    std::weak_ptr<int> alive = _alive;
    // Disposal closes whatever is still retired. The weak reference to _alive skips this once the
    // holder is destroyed.
    ref().onDispose([this, alive] {
        if (!alive.expired())
            closeRetired();
    });
    if (!_initial)
        throw UnimplementedError(QStringLiteral("databaseHolderProvider doit être overridé au démarrage"));
    _current = _initial;
    return _current.get();
}

QCoro::Task<void> DbHolder::swap(AppDatabasePtr database)
{
    if (database == _current)
        co_return;
    AppDatabasePtr old = std::exchange(_current, database);
    setState(database.get());
    std::weak_ptr<int> alive = _alive;
    std::exception_ptr error;
    try {
        // The wait can outlast the holder, which is why _alive is checked before _retired is
        // written below.
        const Completion closing = closeRetired();
        co_await closing.wait();
    } catch (...) {
        error = std::current_exception();
    }
    // The replaced database is retired even when the previous close failed, so that it is
    // still closed by the next swap.
    if (!alive.expired())
        _retired = std::move(old);
    if (error)
        std::rethrow_exception(error);
}

namespace {
// Takes the retired database by value, so it stays alive through the close even if the holder is
// gone.
QCoro::Task<void> closeAndFinish(AppDatabasePtr database, Completion completion, std::function<void()> clearPending)
{
    std::exception_ptr error;
    try {
        co_await database->close();
    } catch (...) {
        error = std::current_exception();
    }
    database.reset();
    // Runs before the completion is set, so a waiter resumed by set() already finds no close
    // pending.
    clearPending();
    if (error)
        completion.fail(error);
    else
        completion.set();
}
} // namespace

Completion DbHolder::closeRetired()
{
    // A close is already running: the caller shares it rather than starting a second one.
    if (_pending)
        return *_pending;
    if (!_retired)
        {
        Completion nothingToClose;
        nothingToClose.set();
        return nothingToClose;
    }
    AppDatabasePtr database = std::exchange(_retired, nullptr);
    Completion completion;
    _pending = completion;
    std::weak_ptr<int> alive = _alive;
    startDetached(closeAndFinish(std::move(database), completion, [this, alive, completion] {
        if (!alive.expired() && _pending && *_pending == completion)
            _pending.reset();
    }));
    return completion;
}

// --- watchTables ---------------------------------------------------------------------------

void watchTables(Ref &ref, const QStringList &tables)
{
    // Watching the database provider makes the caller recompute on a swap, and that recompute
    // disposes this subscription.
    const AppDatabasePtr database = ref.watch(appDatabaseProvider);
    Ref self = ref;
    auto subscription = std::make_shared<TableSubscription>(
        database->tableUpdates().listen(QSet<QString>(tables.begin(), tables.end()), [self](const QSet<QString> &) mutable {
            if (self.mounted())
                self.invalidateSelf();
        }));
    ref.onDispose([subscription] { subscription->close(); });
}

} // namespace tolva
