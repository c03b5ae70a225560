#pragma once

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <type_traits>
#include <utility>

#include <exception>

namespace tolva {

// The container that the mounted QML tree reads through its models. The boot sets it when it
// mounts the application; tests set their own.
class ProviderScope {
public:
    static ProviderContainer *current() { return _current.data(); }
    static void setCurrent(ProviderContainer *container)
    {
        _current = container;
        for (const auto &f : _followers)
            f(container);
    }
    // Process-wide objects that follow the mounted container (the QML message tables).
    static void follow(std::function<void(ProviderContainer *)> follower) { _followers.push_back(std::move(follower)); }

private:
    static inline QPointer<ProviderContainer> _current;
    static inline std::vector<std::function<void(ProviderContainer *)>> _followers;
};

template <class T>
struct IsAsyncValue : std::false_type {};
template <class T>
struct IsAsyncValue<AsyncValue<T>> : std::true_type {};

// Base of the C++ models that QML screens bind to: holds the container and the subscriptions
// that keep the model's properties in step with the providers it watches.
//
// A model reads its container only through `watch`, `read`, `readNotifier`, `readFuture` and
// `listen`. None of them throws: QML calls the model's getters and invokables, and an exception
// that left one would cross the event loop and end the process. A read that fails (a provider
// whose build failed, one the start-up has not mounted yet, a container that is gone) fails the
// model's load instead: `loadFailed` turns true and stays so (the page shows the screen's error
// state, see ScreenLoadWatch), the first failure is logged, which records it as a crash report,
// and the read answers an empty value (a null pointer, an empty function, a default value).
// Pointers and functions read this way are checked before use.
class ProviderModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
public:
    explicit ProviderModel(QObject *parent = nullptr, ProviderContainer *container = nullptr)
        : QObject(parent)
        , _container(container ? container : ProviderScope::current())
    {
    }

    bool loadFailed() const { return bool(_loadError); }
    std::exception_ptr loadError() const { return _loadError; }
    bool hasContainer() const { return !_container.isNull(); }

    template <class P>
    using ReadValue = std::remove_cvref_t<decltype(std::declval<ProviderContainer &>().read(std::declval<const P &>()))>;
    template <class P>
    using NotifierOf = std::remove_reference_t<decltype(std::declval<ProviderContainer &>().readNotifier(std::declval<const P &>()))>;
    template <class P>
    using FutureOf = decltype(std::declval<ProviderContainer &>().readFuture(std::declval<const P &>()));

    // The provider's current value, or an empty one when it cannot be read (for an asynchronous
    // provider: its value in error).
    template <class P>
    ReadValue<P> read(const P &provider) const
    {
        try {
            return checkedContainer().read(provider);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            failLoad(error);
            if constexpr (IsAsyncValue<ReadValue<P>>::value)
                return ReadValue<P>::error(error);
            else
                return ReadValue<P>{};
        }
    }

    // The provider's notifier, or null when it cannot be read (a notifier whose build failed has
    // no state to work on).
    template <class P>
    NotifierOf<P> *readNotifier(const P &provider) const
    {
        try {
            auto &notifier = checkedContainer().readNotifier(provider);
            checkedContainer().read(provider);
            return &notifier;
        } catch (...) {
            failLoad(std::current_exception());
            return nullptr;
        }
    }

    // The settled value of an asynchronous provider, for a coroutine to await: the provider's
    // own error reaches the awaiting coroutine; a provider that cannot be read at all fails the
    // load, and the task rethrows that failure.
    template <class P>
    FutureOf<P> readFuture(const P &provider) const
    {
        try {
            return checkedContainer().readFuture(provider);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            failLoad(error);
            return rethrowing<typename FutureOf<P>::value_type>(error);
        }
    }

    // Runs `use` with the container, for a helper that reads it itself; what it throws fails
    // the load as a read would.
    template <class F>
    void useContainer(F use) const
    {
        try {
            use(checkedContainer());
        } catch (...) {
            failLoad(std::current_exception());
        }
    }

    // Drops the provider's value; nothing when there is no container.
    void invalidate(const ProviderBase &provider) const
    {
        if (_container)
            _container->invalidate(provider);
    }

    // The container, for work that goes on after the model is gone (a task that finishes a
    // write, a flow that another screen shows). What reads through it is not the model's: a
    // task started with startDetached reports what escapes it.
    QPointer<ProviderContainer> containerHandle() const { return _container; }

signals:
    void loadFailedChanged();

protected:
    // Calls `onChange` now and after every change of the provider's value; a value that cannot
    // be read, then or later, and an `onChange` that throws fail the load.
    template <class P, class F>
    void watch(const P &provider, F onChange)
    {
        _subscriptions.push_back(listen(provider, std::move(onChange), true));
    }
    // The same with a subscription of the caller's (closed when the caller drops it).
    template <class P, class F>
    ProviderSubscription listen(const P &provider, F onChange, bool fireImmediately = false)
    {
        QPointer<const ProviderModel> self(this);
        auto onError = [self](std::exception_ptr error) {
            if (self)
                self->failLoad(error);
        };
        try {
            return checkedContainer().listen(provider, std::move(onChange), fireImmediately, onError);
        } catch (...) {
            failLoad(std::current_exception());
            return {};
        }
    }
    void failLoad(std::exception_ptr error) const;

private:
    ProviderContainer &checkedContainer() const
    {
        if (!_container)
            throw std::logic_error("model used without a provider container");
        return *_container;
    }
    template <class T>
    static QCoro::Task<T> rethrowing(std::exception_ptr error)
    {
        co_await std::suspend_never{};
        std::rethrow_exception(error);
    }

    QPointer<ProviderContainer> _container;
    mutable std::exception_ptr _loadError;
    std::vector<ProviderSubscription> _subscriptions;
};

// Where the failures of every model are announced, so that the page that holds a model can
// show its screen's error state whichever model of the screen failed.
class ModelLoadFailures : public QObject {
    Q_OBJECT
public:
    static ModelLoadFailures &instance();

signals:
    void failed(QObject *model);
};

} // namespace tolva
