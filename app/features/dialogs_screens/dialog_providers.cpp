/*
 * Declares the dialogue providers: the repository over the open database, the top-level list,
 * whether any dialogue exists, per-id families for a container's children and a dialogue's lines,
 * and the step progress kept in memory. Every future provider watches the repository provider, and
 * the repository provider watches the database. A change of database therefore gives a new
 * repository and rebuilds each list that is being watched.
 */
#include "features/dialogs_screens/dialog_providers.h"

#include "features/course_database/db_holder.h"

namespace tolva {

namespace {

// Each build is a coroutine: a failure to make the repository (no database) becomes the
// provider's error, and the repository stays alive until its statement answered.
QCoro::Task<std::vector<CategoryRow>> dialogsOf(Ref ref)
{
    const DialogsRepositoryPtr repo = ref.watch(dialogsRepositoryProvider);
    co_return co_await repo->getDialogs();
}

QCoro::Task<bool> anyDialog(Ref ref)
{
    const DialogsRepositoryPtr repo = ref.watch(dialogsRepositoryProvider);
    const auto dialogs = co_await repo->getDialogs();
    // The full list is loaded only to test whether it is empty, so an empty course gives false.
    co_return !dialogs.empty();
}

QCoro::Task<std::vector<CategoryRow>> childrenOf(Ref ref, QString id)
{
    const DialogsRepositoryPtr repo = ref.watch(dialogsRepositoryProvider);
    co_return co_await repo->getDialogChildren(std::move(id));
}

QCoro::Task<std::vector<DialogLine>> linesOf(Ref ref, QString id)
{
    const DialogsRepositoryPtr repo = ref.watch(dialogsRepositoryProvider);
    co_return co_await repo->getDialogLines(std::move(id));
}

} // namespace

const Provider<DialogsRepositoryPtr> dialogsRepositoryProvider(QStringLiteral("dialogsRepositoryProvider"), [](Ref &ref) {
    // Each rebuild makes a fresh repository over the current database.
    return std::make_shared<DialogsRepository>(ref.watch(appDatabaseProvider));
});

const FutureProvider<std::vector<CategoryRow>> dialogsListProvider(QStringLiteral("dialogsListProvider"), [](Ref ref) {
    return dialogsOf(std::move(ref));
});

const FutureProvider<bool> hasDialogsProvider(QStringLiteral("hasDialogsProvider"), [](Ref ref) {
    return anyDialog(std::move(ref));
});

// Each id gives its own provider, for example dialogChildrenProvider(id) in the list model.
const FutureFamily<std::vector<CategoryRow>, QString> &dialogChildrenProvider = *makeFutureFamily<std::vector<CategoryRow>, QString>(
    QStringLiteral("dialogChildrenProvider"), [](Ref ref, const QString &id) { return childrenOf(std::move(ref), id); });

const FutureFamily<std::vector<DialogLine>, QString> &dialogLinesProvider = *makeFutureFamily<std::vector<DialogLine>, QString>(
    QStringLiteral("dialogLinesProvider"), [](Ref ref, const QString &id) { return linesOf(std::move(ref), id); });

DialogProgressMap DialogProgress::set(const QString &dialogId, DialogMode mode)
{
    // The map is copied, changed and put back whole rather than edited in place, and setState runs
    // even when the step was already the same.
    DialogProgressMap next = state();
    next[dialogId] = mode;
    setState(next);
    return next;
}

const NotifierProvider<DialogProgress> dialogProgressProvider(QStringLiteral("dialogProgressProvider"));

} // namespace tolva
