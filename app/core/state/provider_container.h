#pragma once

// The application's state container: named providers computed lazily, watched, listened to
// and overridden. Everything here runs on the UI thread.

#include "core/state/async_value.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <concepts>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolva {

class ProviderContainer;
class ProviderElementBase;
class Ref;

struct RefState {
    ProviderElementBase *element;
};

// Identity of a provider. Providers are long-lived constants (usually `inline const`
// globals); elements in a container hold their state.
class ProviderBase {
public:
    ProviderBase(QString name, bool autoDispose)
        : _name(std::move(name))
        , _autoDispose(autoDispose)
    {
    }
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const QString &name() const { return _name; }
    virtual QString typeName() const = 0;
    bool autoDispose() const { return _autoDispose; }
    // Name for logs: the provider's name, or its type when it has none.
    QString displayName() const { return _name.isEmpty() ? typeName() : _name; }

    virtual std::unique_ptr<ProviderElementBase> createElement(ProviderContainer &container) const = 0;

private:
    QString _name;
    bool _autoDispose;
};

// Told of every provider failure.
class ProviderObserver {
public:
    virtual ~ProviderObserver() = default;
    virtual void providerDidFail(const ProviderBase &provider, std::exception_ptr error) = 0;
};

// Replaces how one provider builds its element in one container.
struct Override {
    const ProviderBase *provider;
    std::function<std::unique_ptr<ProviderElementBase>(ProviderContainer &)> create;
};

// Keeps a listener alive; closing it (or destroying it) stops the notifications.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderSubscription &&other) noexcept { *this = std::move(other); }
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept
    {
        if (this != &other) {
            close();
            _close = std::exchange(other._close, nullptr);
        }
        return *this;
    }
    ~ProviderSubscription() { close(); }
    void close()
    {
        if (auto c = std::exchange(_close, nullptr))
            c();
    }

private:
    friend class ProviderElementBase;
    explicit ProviderSubscription(std::function<void()> close)
        : _close(std::move(close))
    {
    }
    std::function<void()> _close;
};

class ProviderElementBase {
public:
    ProviderElementBase(ProviderContainer &container, const ProviderBase &provider)
        : _container(container)
        , _provider(provider)
    {
    }
    virtual ~ProviderElementBase() = default;

    const ProviderBase &provider() const { return _provider; }
    ProviderContainer &container() const { return _container; }
    quint64 version() const { return _version; }

    // Brings the value up to date: rebuilds when invalidated, or when something it watched
    // really changed since its last build.
    void ensureFresh();
    // Drops the current value: the next read rebuilds.
    void invalidate();
    // Runs the build again now (used by refresh and by listeners).
    void rebuild();

    void runDisposeCallbacks();
    void detachFromDependencies();
    bool isUnused() const { return _dependents.empty() && _listeners.empty(); }

    ProviderSubscription addListener(std::function<void()> onChange);

protected:
    // Computes the value; sets it with `valueChanged()` when it differs from the last one.
    virtual void performBuild(Ref &ref) = 0;
    // Called by subclasses when their value changes outside a build (notifiers, async results).
    void valueChanged();
    void reportFailure(std::exception_ptr error);
    bool isBuilding() const { return _building; }

private:
    friend class Ref;
    friend class ProviderContainer;

    enum class Status { Unbuilt, Fresh, Stale, MustRebuild };
    struct Dependency {
        ProviderElementBase *element;
        quint64 seenVersion;
    };
    struct Listener {
        quint64 id;
        std::function<void()> onChange;
    };

    void markStale();
    void notifyDependents();
    void addDependency(ProviderElementBase *dependency);

    ProviderContainer &_container;
    const ProviderBase &_provider;
    Status _status = Status::Unbuilt;
    quint64 _version = 0;
    quint64 _buildGeneration = 0;
    bool _building = false;
    std::vector<Dependency> _dependencies;
    std::set<ProviderElementBase *> _dependents;
    std::vector<Listener> _listeners;
    quint64 _nextListenerId = 1;
    std::vector<std::function<void()>> _disposeCallbacks;
    std::vector<ProviderSubscription> _buildSubscriptions;
    std::shared_ptr<RefState> _refState;
};

class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(std::vector<Override> overrides = {},
                               std::vector<ProviderObserver *> observers = {},
                               QString name = QStringLiteral("state"),
                               QObject *parent = nullptr);
    ~ProviderContainer() override;

    const QString &name() const { return _name; }

    template <class P>
    decltype(auto) read(const P &provider)
    {
        auto &element = elementFor(provider);
        element.ensureFresh();
        return static_cast<typename P::Element &>(element).get();
    }

    template <class P>
    auto &readNotifier(const P &provider)
    {
        auto &element = static_cast<typename P::Element &>(elementFor(provider));
        element.ensureFresh();
        return element.notifier();
    }

    // The settled value of an asynchronous provider (waits while it loads; throws its error).
    template <class P>
    auto readFuture(const P &provider)
    {
        auto &element = static_cast<typename P::Element &>(elementFor(provider));
        element.ensureFresh();
        return element.future();
    }

    // Calls `onChange(value)` after each change of the provider's value (and at once when
    // fireImmediately). Notifications are delivered by `flush()`, which the event loop runs.
    // A value that cannot be read (the provider failed) or an `onChange` that throws goes to
    // `onError` when given; otherwise a later notification's error is reported as uncaught by
    // `flush()` and the one of fireImmediately is thrown to the caller.
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    template <class P, class F>
    ProviderSubscription listen(const P &provider, F onChange, bool fireImmediately = false, ErrorHandler onError = {})
    {
        auto &element = static_cast<typename P::Element &>(elementFor(provider));
        element.ensureFresh();
        auto seen = std::make_shared<quint64>(element.version());
        auto *el = &element;
        auto sub = element.addListener([el, seen, onChange, onError]() {
            try {
                el->ensureFresh();
                if (el->version() == *seen)
                    return;
                *seen = el->version();
                onChange(el->get());
            } catch (...) {
                if (!onError)
                    throw;
                onError(std::current_exception());
            }
        });
        if (fireImmediately) {
            try {
                onChange(element.get());
            } catch (...) {
                if (!onError)
                    throw;
                onError(std::current_exception());
            }
        }
        return sub;
    }

    void invalidate(const ProviderBase &provider);
    template <class P>
    decltype(auto) refresh(const P &provider)
    {
        invalidate(provider);
        return read(provider);
    }

    // Delivers pending notifications and drops unused auto-dispose entries.
    void flush();
    bool exists(const ProviderBase &provider) const { return _elements.count(&provider) != 0; }

    ProviderElementBase &elementFor(const ProviderBase &provider);

private:
    friend class ProviderElementBase;
    void scheduleFlush(ProviderElementBase *element);
    void scheduleDisposeCheck(ProviderElementBase *element);
    void flushLater();
    void reportFailure(const ProviderBase &provider, std::exception_ptr error);
    void dispose(ProviderElementBase *element);

    QString _name;
    std::unordered_map<const ProviderBase *, std::function<std::unique_ptr<ProviderElementBase>(ProviderContainer &)>> _overrides;
    std::vector<ProviderObserver *> _observers;
    std::unordered_map<const ProviderBase *, std::unique_ptr<ProviderElementBase>> _elements;
    std::set<ProviderElementBase *> _pendingListeners;
    std::set<ProviderElementBase *> _pendingDisposal;
    bool _flushScheduled = false;
    bool _destroying = false;
};

// What a provider's build function gets. A cheap handle: a build that awaits keeps its copy,
// and `mounted()` tells whether that build is still the current one.
class Ref {
public:
    explicit Ref(std::shared_ptr<RefState> state)
        : _state(std::move(state))
    {
    }

    ProviderContainer &container() const { return element().container(); }

    // Reads a provider and rebuilds this one when it changes.
    template <class P>
    decltype(auto) watch(const P &provider)
    {
        auto &dep = container().elementFor(provider);
        dep.ensureFresh();
        element().addDependency(&dep);
        return static_cast<typename P::Element &>(dep).get();
    }

    template <class P>
    decltype(auto) read(const P &provider)
    {
        return container().read(provider);
    }

    template <class P>
    auto &readNotifier(const P &provider)
    {
        return container().readNotifier(provider);
    }

    // Awaits the result of an asynchronous provider and rebuilds this one when it changes.
    template <class P>
    auto watchFuture(const P &provider)
    {
        auto &dep = static_cast<typename P::Element &>(container().elementFor(provider));
        dep.ensureFresh();
        element().addDependency(&dep);
        return dep.future();
    }

    template <class P, class F>
    void listen(const P &provider, F onChange, bool fireImmediately = false)
    {
        element()._buildSubscriptions.push_back(container().listen(provider, std::move(onChange), fireImmediately));
    }

    void invalidate(const ProviderBase &provider) { container().invalidate(provider); }
    void invalidateSelf() { element().invalidate(); }
    template <class P>
    decltype(auto) refresh(const P &provider)
    {
        return container().refresh(provider);
    }

    // Runs when this build is replaced or its entry disposed (at once if that already happened).
    void onDispose(std::function<void()> callback)
    {
        if (mounted())
            _state->element->_disposeCallbacks.push_back(std::move(callback));
        else
            callback();
    }

    // False once this build has been replaced or disposed; checked after an await before
    // touching state.
    bool mounted() const { return _state && _state->element != nullptr; }

private:
    ProviderElementBase &element() const
    {
        if (!mounted())
            throw std::logic_error("provider used after its build was replaced or disposed");
        return *_state->element;
    }
    std::shared_ptr<RefState> _state;
};

// ---------------------------------------------------------------------------------------
// What every kind shares: the build (or factory) it was made with, the element it makes from it,
// and an override that makes the same element from another build.

template <class Self, class Build>
class BuildingProvider : public ProviderBase {
public:
    BuildingProvider(QString name, Build build, bool autoDispose = false)
        : ProviderBase(std::move(name), autoDispose)
        , _build(std::move(build))
    {
    }
    std::unique_ptr<ProviderElementBase> createElement(ProviderContainer &c) const final { return make(c, _build); }
    Override overrideWith(Build build) const
    {
        return Override{this, [this, build = std::move(build)](ProviderContainer &c) { return make(c, build); }};
    }

private:
    std::unique_ptr<ProviderElementBase> make(ProviderContainer &c, const Build &build) const
    {
        return std::make_unique<typename Self::Element>(c, *this, build);
    }
    Build _build;
};

// ---------------------------------------------------------------------------------------
// Computed value.

template <class T>
class Provider final : public BuildingProvider<Provider<T>, std::function<T(Ref &)>> {
public:
    using Build = std::function<T(Ref &)>;
    using ValueType = T;

    class Element final : public ProviderElementBase {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Build build)
            : ProviderElementBase(c, p)
            , _build(std::move(build))
        {
        }
        const T &get() const
        {
            if (_error)
                std::rethrow_exception(_error);
            return *_value;
        }

    protected:
        void performBuild(Ref &ref) override
        {
            try {
                T next = _build(ref);
                const bool hadError = _error != nullptr;
                _error = nullptr;
                if constexpr (std::equality_comparable<T>) {
                    if (!hadError && _value && *_value == next)
                        return;
                }
                _value = std::move(next);
                valueChanged();
            } catch (...) {
                _error = std::current_exception();
                valueChanged();
                reportFailure(_error);
            }
        }

    private:
        Build _build;
        std::optional<T> _value;
        std::exception_ptr _error;
    };

    using BuildingProvider<Provider<T>, Build>::BuildingProvider;
    using BuildingProvider<Provider<T>, Build>::overrideWith;
    QString typeName() const override { return QStringLiteral("Provider"); }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref &) { return value; });
    }
};

// ---------------------------------------------------------------------------------------
// Waiters of an asynchronous result, resumed on the UI thread when it settles.

class AsyncWaiters {
public:
    struct Awaiter {
        AsyncWaiters &waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiters._handles.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }
    // Resumed from the event loop, never from inside the change that settled the value.
    void resumeAll(QObject *context)
    {
        for (auto h : std::exchange(_handles, {}))
            QMetaObject::invokeMethod(context, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    ~AsyncWaiters() { _handles.clear(); }

private:
    std::vector<std::coroutine_handle<>> _handles;
};

void startDetachedTask(QCoro::Task<void> task);

// Shared machinery of elements whose value is an AsyncValue<T> filled by a task.
template <class T>
class AsyncElementBase : public ProviderElementBase {
public:
    using ProviderElementBase::ProviderElementBase;
    const AsyncValue<T> &get() const { return _value; }

    // The result of the current computation: waits while loading.
    QCoro::Task<T> future()
    {
        std::weak_ptr<int> alive = _alive;
        while (_value.isLoading()) {
            co_await _waiters.wait();
            if (alive.expired())
                throw std::runtime_error("provider disposed while awaited");
        }
        if (_value.hasError())
            std::rethrow_exception(_value.errorPtr());
        co_return _value.value();
    }

    void setAsync(AsyncValue<T> next)
    {
        if (next.hasError() && !next.isLoading())
            next = next.keepingDataOf(_value);
        _value = std::move(next);
        valueChanged();
        if (!_value.isLoading())
            _waiters.resumeAll(&this->container());
    }

protected:
    // A build that threw before it had a task to run (it read a provider that failed): the
    // entry shows that error, as if its task had failed.
    void failBuild(std::exception_ptr error)
    {
        ++_taskGeneration;
        setAsync(AsyncValue<T>::error(error));
        reportFailure(error);
    }

    // Starts `task` for the current build; its result lands only if no newer build started.
    // `keepAlive` holds what the task's coroutine refers to (the build function whose lambda
    // captures it uses) until the task ends, even when this entry is gone.
    void runTask(QCoro::Task<T> task, std::shared_ptr<const void> keepAlive = nullptr)
    {
        setAsyncSilently(_value.asRefreshing());
        const quint64 generation = ++_taskGeneration;
        std::weak_ptr<int> alive = _alive;
        auto awaiting = awaitInto(std::move(task), generation, alive, std::move(keepAlive));
        startDetachedTask(std::move(awaiting));
    }

    void setAsyncSilently(AsyncValue<T> next)
    {
        _value = std::move(next);
        valueChanged();
    }

private:
    QCoro::Task<void> awaitInto(QCoro::Task<T> task, quint64 generation, std::weak_ptr<int> alive,
                                std::shared_ptr<const void> keepAlive)
    {
        (void)keepAlive;
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (alive.expired() || generation != _taskGeneration)
            co_return;
        if (error) {
            setAsync(AsyncValue<T>::error(error));
            reportFailure(error);
        } else {
            setAsync(AsyncValue<T>::data(std::move(*result)));
        }
    }

    AsyncValue<T> _value = AsyncValue<T>::loading();
    AsyncWaiters _waiters;
    quint64 _taskGeneration = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Asynchronous value computed by a task.
template <class T>
class FutureProvider final : public BuildingProvider<FutureProvider<T>, std::function<QCoro::Task<T>(Ref)>> {
public:
    using Build = std::function<QCoro::Task<T>(Ref)>;
    using ValueType = AsyncValue<T>;

    class Element final : public AsyncElementBase<T> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Build build)
            : AsyncElementBase<T>(c, p)
            , _build(std::make_shared<const Build>(std::move(build)))
        {
        }

    protected:
        void performBuild(Ref &ref) override
        {
            std::optional<QCoro::Task<T>> task;
            try {
                task.emplace((*_build)(ref));
            } catch (...) {
                this->failBuild(std::current_exception());
                return;
            }
            this->runTask(std::move(*task), _build);
        }

    private:
        std::shared_ptr<const Build> _build;
    };

    using BuildingProvider<FutureProvider<T>, Build>::BuildingProvider;
    using BuildingProvider<FutureProvider<T>, Build>::overrideWith;
    QString typeName() const override { return QStringLiteral("FutureProvider"); }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref) -> QCoro::Task<T> { co_return value; });
    }
};

// Latest value pushed by a source. The build subscribes (and registers its clean-up with
// ref.onDispose); values arrive through the sink.
template <class T>
class StreamSink;

template <class T>
class StreamProvider final : public BuildingProvider<StreamProvider<T>, std::function<void(Ref &, StreamSink<T> &)>> {
public:
    using Sink = StreamSink<T>;
    using Build = std::function<void(Ref &, Sink &)>;
    using ValueType = AsyncValue<T>;

    class Element final : public AsyncElementBase<T> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Build build)
            : AsyncElementBase<T>(c, p)
            , _build(std::move(build))
        {
        }

    protected:
        void performBuild(Ref &ref) override
        {
            this->setAsyncSilently(this->get().asRefreshing());
            _sink = std::make_unique<Sink>(this, ref);
            try {
                _build(ref, *_sink);
            } catch (...) {
                this->failBuild(std::current_exception());
            }
        }

    private:
        Build _build;
        std::unique_ptr<Sink> _sink;
    };

    using BuildingProvider<StreamProvider<T>, Build>::BuildingProvider;
    QString typeName() const override { return QStringLiteral("StreamProvider"); }
};

// Where a stream's source pushes its values; a value pushed after the build was replaced is dropped.
template <class T>
class StreamSink {
public:
    StreamSink(AsyncElementBase<T> *element, Ref &ref)
        : _element(element)
        , _ref(ref)
    {
    }
    void add(T value)
    {
        if (_ref.mounted())
            _element->setAsync(AsyncValue<T>::data(std::move(value)));
    }

private:
    AsyncElementBase<T> *_element;
    Ref _ref;
};

// ---------------------------------------------------------------------------------------
// Notifiers: state plus methods. `build()` gives the initial state and runs again when what it
// watched changes; the notifier object itself lives as long as its entry.

template <class T>
class Notifier {
public:
    using StateType = T;
    virtual ~Notifier() = default;
    virtual T build() = 0;

    const T &state() const { return *_state; }
    void setState(T next)
    {
        if constexpr (std::equality_comparable<T>) {
            if (_state && *_state == next)
                return;
        }
        _state = std::move(next);
        if (_changed)
            _changed();
    }

protected:
    Ref &ref() { return *_ref; }

private:
    template <class N>
    friend class NotifierProvider;
    std::optional<T> _state;
    std::optional<Ref> _ref;
    std::function<void()> _changed;
};

template <class N>
class NotifierProvider final : public BuildingProvider<NotifierProvider<N>, std::function<std::unique_ptr<N>()>> {
public:
    using T = typename N::StateType;
    using ValueType = T;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element final : public ProviderElementBase {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Factory factory)
            : ProviderElementBase(c, p)
            , _notifier(factory())
        {
            _notifier->_changed = [this] {
                if (!isBuilding())
                    valueChanged();
            };
        }
        const T &get() const
        {
            if (_error)
                std::rethrow_exception(_error);
            return _notifier->state();
        }
        N &notifier() { return *_notifier; }

    protected:
        void performBuild(Ref &ref) override
        {
            _notifier->_ref.emplace(ref);
            try {
                const bool hadState = _notifier->_state.has_value() && !_error;
                std::optional<T> before = _notifier->_state;
                T initial = _notifier->build();
                _error = nullptr;
                _notifier->setState(std::move(initial));
                bool same = false;
                if constexpr (std::equality_comparable<T>)
                    same = hadState && before && *before == _notifier->state();
                if (!same)
                    valueChanged();
            } catch (...) {
                _error = std::current_exception();
                valueChanged();
                reportFailure(_error);
            }
        }

    private:
        std::unique_ptr<N> _notifier;
        std::exception_ptr _error;
    };

    explicit NotifierProvider(QString name, Factory factory = [] { return std::make_unique<N>(); }, bool autoDispose = false)
        : BuildingProvider<NotifierProvider<N>, Factory>(std::move(name), std::move(factory), autoDispose)
    {
    }
    QString typeName() const override { return QStringLiteral("NotifierProvider"); }
};

// Asynchronous notifier: state is an AsyncValue<T>; build() is a task.
template <class T>
class AsyncNotifier {
public:
    using StateType = T;
    virtual ~AsyncNotifier() = default;
    virtual QCoro::Task<T> build() = 0;

    const AsyncValue<T> &state() const { return _element->get(); }
    void setState(AsyncValue<T> next) { _element->setAsync(std::move(next)); }
    void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }

protected:
    Ref &ref() { return *_ref; }

private:
    template <class N>
    friend class AsyncNotifierProvider;
    AsyncElementBase<T> *_element = nullptr;
    std::optional<Ref> _ref;
};

template <class N>
class AsyncNotifierProvider final : public BuildingProvider<AsyncNotifierProvider<N>, std::function<std::unique_ptr<N>()>> {
public:
    using T = typename N::StateType;
    using ValueType = AsyncValue<T>;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element final : public AsyncElementBase<T> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Factory factory)
            : AsyncElementBase<T>(c, p)
            , _notifier(factory())
        {
            _notifier->_element = this;
        }
        N &notifier() { return *_notifier; }

    protected:
        void performBuild(Ref &ref) override
        {
            _notifier->_ref.emplace(ref);
            std::optional<QCoro::Task<T>> task;
            try {
                task.emplace(_notifier->build());
            } catch (...) {
                this->failBuild(std::current_exception());
                return;
            }
            this->runTask(std::move(*task));
        }

    private:
        std::unique_ptr<N> _notifier;
    };

    explicit AsyncNotifierProvider(QString name, Factory factory = [] { return std::make_unique<N>(); }, bool autoDispose = false)
        : BuildingProvider<AsyncNotifierProvider<N>, Factory>(std::move(name), std::move(factory), autoDispose)
    {
    }
    QString typeName() const override { return QStringLiteral("AsyncNotifierProvider"); }
};

// ---------------------------------------------------------------------------------------
// Families: one provider per argument, created on first use and kept for the process.

template <class P, class Arg>
class Family {
public:
    using Factory = std::function<std::unique_ptr<P>(const QString &name, const Arg &arg)>;

    Family(QString name, Factory factory)
        : _name(std::move(name))
        , _factory(std::move(factory))
    {
    }
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;

    const P &operator()(const Arg &arg) const
    {
        auto it = _members.find(arg);
        if (it == _members.end())
            it = _members.emplace(arg, _factory(_name, arg)).first;
        return *it->second;
    }
    const QString &name() const { return _name; }
    // Invalidates every member that `container` holds.
    void invalidateAll(ProviderContainer &container) const
    {
        for (const auto &[arg, member] : _members)
            container.invalidate(*member);
    }

private:
    QString _name;
    Factory _factory;
    mutable std::map<Arg, std::unique_ptr<P>> _members;
};

template <class T, class Arg>
using FutureFamily = Family<FutureProvider<T>, Arg>;

template <class T, class Arg>
FutureFamily<T, Arg> *makeFutureFamily(QString name, std::function<QCoro::Task<T>(Ref, const Arg &)> build, bool autoDispose = false)
{
    return new FutureFamily<T, Arg>(std::move(name), [build, autoDispose](const QString &n, const Arg &arg) {
        return std::make_unique<FutureProvider<T>>(
            n, [build, arg](Ref ref) { return build(std::move(ref), arg); }, autoDispose);
    });
}

} // namespace tolva
