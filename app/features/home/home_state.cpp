#include "features/home/home_state.h"

namespace tolva {
namespace {

// Never resumed: the value stays loading until the home screen sets one.
struct Never {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<HomeState> HomeStateNotifier::build()
{
    Never never;
    co_await never;
    co_return HomeState{};
}

const AsyncNotifierProvider<HomeStateNotifier> homeStateProvider(QStringLiteral("homeStateProvider"));

} // namespace tolva
