#pragma once

// Signals that the store-review prompt weighs. Only the error mark exists so far: the
// device-wide settings store it once they exist; until a writer is installed the mark is
// dropped.

#include <QCoroTask>

#include <functional>

namespace tolva {

class ReviewSignals {
public:
    using ErrorTimeWriter = std::function<QCoro::Task<void>(qint64 ms)>;

    // Stores the current time as the last error time; failures are swallowed.
    static QCoro::Task<void> recordError();
    static void setErrorTimeWriter(ErrorTimeWriter writer);
};

} // namespace tolva
