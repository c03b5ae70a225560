#include "core/review_signals.h"

#include "core/clock.h"

namespace tolva {

namespace {
ReviewSignals::ErrorTimeWriter &writer()
{
    static ReviewSignals::ErrorTimeWriter w;
    return w;
}
} // namespace

QCoro::Task<void> ReviewSignals::recordError()
{
    if (!writer())
        co_return;
    try {
        auto writing = writer();
        co_await std::move(writing)(Clock::instance().nowMs());
    } catch (...) {
    }
}

void ReviewSignals::setErrorTimeWriter(ErrorTimeWriter w)
{
    writer() = std::move(w);
}

} // namespace tolva
