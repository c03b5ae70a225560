#pragma once

// Signals that the store-review prompt weighs: the last error shown and the last opening of
// the support chat or help centre, as times in the device-wide store. The error mark goes
// through the writer that the start-up installs; until then it is dropped.

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tolva {

class GlobalParamStore;

class ReviewSignals {
public:
    using ErrorTimeWriter = std::function<QCoro::Task<void>(qint64 ms)>;

    // Stores the current time as the last error time; failures are swallowed.
    static QCoro::Task<void> recordError();
    static void setErrorTimeWriter(ErrorTimeWriter writer);
    // Stores the current time as the last support opening; failures are swallowed.
    static QCoro::Task<void> recordSupportOpened(std::shared_ptr<GlobalParamStore> store);
};

} // namespace tolva
