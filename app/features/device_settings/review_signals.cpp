/*
 * Records the last support opening through the store's own setter and drops any failure.
 */
#include "features/device_settings/review_signals.h"

#include "core/clock.h"
#include "features/device_settings/global_param_store.h"

namespace tolva {

QCoro::Task<void> ReviewSignals::recordSupportOpened(std::shared_ptr<GlobalParamStore> store)
{
    try {
        co_await store->setReviewSupportOpenedAt(Clock::instance().now());
    } catch (...) {
    }
}

} // namespace tolva
