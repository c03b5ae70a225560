#pragma once

#include "core/state/provider_container.h"

#include <QPointer>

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

// Base of the C++ models that QML screens bind to: holds the container and the subscriptions
// that keep the model's properties in step with the providers it watches. A provider that
// cannot be read (one the start-up has not mounted yet: the course database) fails the
// screen's load, shown through `loadError`, never the process: QML creates the models, and an
// exception must not leave their constructors.
class ProviderModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
public:
    explicit ProviderModel(QObject *parent = nullptr, ProviderContainer *container = nullptr)
        : QObject(parent)
        , _container(container ? container : ProviderScope::current())
    {
    }

    bool loadFailed() const { return bool(_loadError); }
    std::exception_ptr loadError() const { return _loadError; }

signals:
    void loadFailedChanged();

protected:
    ProviderContainer &container() const
    {
        if (!_container)
            throw std::logic_error("model used without a provider container");
        return *_container;
    }
    bool hasContainer() const { return !_container.isNull(); }

    // Calls `onChange` now and after every change of the provider's value; a provider that
    // cannot be read fails the load instead of throwing.
    template <class P, class F>
    void watch(const P &provider, F onChange)
    {
        try {
            _subscriptions.push_back(container().listen(provider, std::move(onChange), true));
        } catch (...) {
            failLoad(std::current_exception());
        }
    }
    void failLoad(std::exception_ptr error);

private:
    QPointer<ProviderContainer> _container;
    std::exception_ptr _loadError;
    std::vector<ProviderSubscription> _subscriptions;
};

} // namespace tolva
