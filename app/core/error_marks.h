#pragma once

// The time of the last error shown to the learner, which the store-review prompt weighs. The
// mark goes through the writer that the start-up installs; until then it is dropped.

#include <QCoroTask>

#include <functional>

namespace tolva {

using ErrorTimeWriter = std::function<QCoro::Task<void>(qint64 ms)>;

// Stores the current time as the last error time; failures are swallowed.
QCoro::Task<void> markErrorShown();
void setErrorTimeWriter(ErrorTimeWriter writer);

} // namespace tolva
