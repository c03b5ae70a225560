/*
 * Writes and reads the last support opening as a time under one key in the device-wide store.
 */
#include "features/crisp_support/review_signals.h"

#include "core/clock.h"

namespace tolva {

namespace {
const QString kSupportOpenedAt = QStringLiteral("review_signal_support_at");
} // namespace

QCoro::Task<void> ReviewSignals::recordSupportOpened(std::shared_ptr<GlobalParamStore> store)
{
    // A write failure of any type is dropped here and never reaches the caller.
    try {
        co_await store->writeTime(kSupportOpenedAt, Clock::instance().now());
    } catch (...) {
    }
}

QCoro::Task<std::optional<QDateTime>> ReviewSignals::lastSupportOpenedAt(GlobalParamStore store)
{
    co_return co_await store.readTime(kSupportOpenedAt);
}

} // namespace tolva
