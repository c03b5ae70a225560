#include "core/async.h"

#include "core/errors.h"
#include "core/log.h"

namespace tolva {

namespace {
UncaughtErrorHook &hook()
{
    static UncaughtErrorHook h;
    return h;
}

QCoro::Task<void> guard(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}
} // namespace

void setUncaughtErrorHook(UncaughtErrorHook h)
{
    hook() = std::move(h);
}

void reportUncaught(std::exception_ptr error)
{
    if (hook())
        hook()(error);
    else
        logWarn(QStringLiteral("global"), QStringLiteral("Erreur asynchrone non rattrapée : ") + describeError(error).text);
}

void startDetached(QCoro::Task<void> task)
{
    // The returned task is dropped on purpose: QCoro keeps the frame alive until it ends.
    (void)guard(std::move(task));
}

} // namespace tolva
