#pragma once

// Signals that the store-review prompt weighs, as times in the device-wide store: the last
// opening of the support chat or help centre (the last error shown: core/error_marks.h).

#include <QCoroTask>

#include <memory>

namespace tolva {

class GlobalParamStore;

class ReviewSignals {
public:
    // Stores the current time as the last support opening; failures are swallowed.
    static QCoro::Task<void> recordSupportOpened(std::shared_ptr<GlobalParamStore> store);
};

} // namespace tolva
