#pragma once

// The time of the last error shown to the learner, which the store-review prompt weighs. The
// mark goes through the container's writer, which the composition gives (the device settings);
// by default, and without a container, it is dropped.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace tolva {

using ErrorTimeWriter = std::function<QCoro::Task<void>(qint64 ms)>;

extern const Provider<ErrorTimeWriter> errorTimeWriterProvider;

// Stores the current time as the last error time; failures are swallowed.
QCoro::Task<void> markErrorShown(QPointer<ProviderContainer> container);

} // namespace tolva
