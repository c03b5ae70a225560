#pragma once

// A signal that the store-review prompt weighs, as a time in the device-wide store: the last
// opening of the support chat or help centre (the last error shown: core/error_marks.h).

#include "features/device_settings/global_param_store.h"

#include <QCoroTask>

#include <memory>

namespace tolva {

class ReviewSignals {
public:
    // Stores the current time as the last support opening; failures are swallowed.
    static QCoro::Task<void> recordSupportOpened(std::shared_ptr<GlobalParamStore> store);
    static QCoro::Task<std::optional<QDateTime>> lastSupportOpenedAt(GlobalParamStore store);
};

} // namespace tolva
