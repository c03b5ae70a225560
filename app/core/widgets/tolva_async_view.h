#pragma once

// What the standard view of an asynchronous value shows: its data whenever it has some (also
// while it recomputes, or when an error arrives after it), else its error (also while it
// recomputes), else the spinner.

#include "core/state/async_value.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolva {

namespace TolvaAsyncViewState {
Q_NAMESPACE
QML_ELEMENT
enum Shown { Spinner, Error, Data };
Q_ENUM_NS(Shown)
} // namespace TolvaAsyncViewState

template <class T>
TolvaAsyncViewState::Shown asyncViewShown(const AsyncValue<T> &value)
{
    if (value.hasValue())
        return TolvaAsyncViewState::Data;
    if (value.hasError())
        return TolvaAsyncViewState::Error;
    return TolvaAsyncViewState::Spinner;
}

} // namespace tolva
