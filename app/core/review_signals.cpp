/*
 * Writes review-prompt times: error marks go through an installable writer, and support openings
 * go to the given store.
 */
#include "core/review_signals.h"

#include "core/clock.h"
#include "core/storage/global_param_store.h"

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
    // With no writer installed yet, the mark is dropped.
    if (!writer())
        co_return;
    try {
        // The coroutine works on its own copy, so a writer installed during the await does not
        // affect this call.
        auto writing = writer();
        co_await std::move(writing)(Clock::instance().nowMs());
    } catch (...) {
    }
}

QCoro::Task<void> ReviewSignals::recordSupportOpened(std::shared_ptr<GlobalParamStore> store)
{
    try {
        co_await store->setReviewSupportOpenedAt(Clock::instance().now());
    } catch (...) {
    }
}

void ReviewSignals::setErrorTimeWriter(ErrorTimeWriter w)
{
    writer() = std::move(w);
}

} // namespace tolva
