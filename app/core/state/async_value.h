#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tolva {

// The value of an asynchronous provider: loading, data or error. While it recomputes it
// keeps the previous data or error and reports that it is refreshing.
template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue{}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._loading = false;
        v._data = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v._loading = false;
        v._error = std::move(error);
        return v;
    }

    // The loading state of a recomputation, keeping what this value showed.
    AsyncValue asRefreshing() const
    {
        AsyncValue v = *this;
        v._loading = true;
        return v;
    }

    // An error that arrives while earlier data is present keeps that data beside it.
    AsyncValue keepingDataOf(const AsyncValue &previous) const
    {
        AsyncValue v = *this;
        if (!v._data && previous._data)
            v._data = previous._data;
        return v;
    }

    bool isLoading() const { return _loading; }
    bool isRefreshing() const { return _loading && (_data.has_value() || _error != nullptr); }
    bool hasValue() const { return _data.has_value(); }
    bool hasError() const { return _error != nullptr; }

    // Data wins over an error that arrives while earlier data is present, as screens show it.
    const T *valueOrNull() const { return _data ? &*_data : nullptr; }
    const T &value() const
    {
        if (_data)
            return *_data;
        if (_error)
            std::rethrow_exception(_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    std::exception_ptr errorPtr() const { return _error; }

private:
    AsyncValue() = default;
    bool _loading = true;
    std::optional<T> _data;
    std::exception_ptr _error;
};

} // namespace tolva
