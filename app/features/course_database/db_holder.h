#pragma once

// The current course database in the state container, and how providers watch its tables.
//
//   const FutureProvider<int> dueCount("dueCount", [](Ref ref) -> QCoro::Task<int> {
//       watchTables(ref, {"card_stat"});
//       auto db = ref.watch(appDatabaseProvider);
//       auto rows = co_await db->customSelect("SELECT count(*) AS n FROM card_stat WHERE due < ?", limit);
//       co_return int(rows[0].intValue("n"));
//   });

#include "features/course_database/app_database.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// The end of a close that several callers may wait for (a failed close rethrows). UI thread.
using Completion = OneShot<>;

// Holds the current course database; keeps the one it replaced open until the next swap.
// The state names the current database; the holder owns it (`current()`).
class DbHolder : public Notifier<AppDatabase *> {
public:
    explicit DbHolder(AppDatabasePtr initial = nullptr);
    ~DbHolder() override;

    AppDatabase *build() override;
    const AppDatabasePtr &current() const { return _current; }

    // Makes `database` current (watchers are told at once), closes the database retired by
    // the previous swap and retires the one it replaced.
    QCoro::Task<void> swap(AppDatabasePtr database);
    // Closes the retired database, if any. Callers during one close share its completion.
    Completion closeRetired();

    const AppDatabasePtr &retired() const { return _retired; }

private:
    AppDatabasePtr _initial;
    AppDatabasePtr _current;
    AppDatabasePtr _retired;
    std::optional<Completion> _pending;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Start-up overrides it with a holder around the database it opened.
inline const NotifierProvider<DbHolder> databaseHolderProvider(QStringLiteral("databaseHolderProvider"));

// The current course database; recomputes after a swap.
inline const Provider<AppDatabasePtr> appDatabaseProvider(QStringLiteral("appDatabaseProvider"), [](Ref &ref) {
    ref.watch(databaseHolderProvider);
    return ref.readNotifier(databaseHolderProvider).current();
});

// Makes the calling provider recompute after a write to one of `tables` of the current
// database, and after the current database changes.
void watchTables(Ref &ref, const QStringList &tables);
// One table; also the form to use inside coroutines, where g++ 12 mishandles braced lists.
inline void watchTable(Ref &ref, const QString &table)
{
    watchTables(ref, QStringList(table));
}

} // namespace tolva
