/*
 * Keeps a dependency graph of elements: each build records the elements it watched with the
 * version it saw, and a change marks dependents stale so their next read decides whether to
 * rebuild. Listener calls and disposal of unused auto-dispose entries are queued and run by flush,
 * which is posted once to the event loop. Each rebuild gives its build a new RefState and cuts the
 * old one, so Refs kept by earlier builds report unmounted.
 */
#include "core/state/provider_container.h"

#include "core/async.h"

#include <QMetaObject>

#include <algorithm>

namespace tolva {

void startDetachedTask(QCoro::Task<void> task)
{
    startDetached(std::move(task));
}

// --- ProviderElementBase ---------------------------------------------------------------

void ProviderElementBase::ensureFresh()
{
    // Fresh returns at once; MustRebuild and Unbuilt skip the dependency check and go straight to
    // rebuild.
    if (_status == Status::Fresh)
        return;
    if (_status == Status::Stale) {
        bool changed = false;
        // Each dependency is brought up to date first, and a change counts only if its version
        // moved. If this element saw B at version 3 and B rebuilt to an equal value, B stays at 3
        // and this element is marked Fresh without rebuilding.
        for (const auto &dep : _dependencies) {
            dep.element->ensureFresh();
            if (dep.element->version() != dep.seenVersion) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            _status = Status::Fresh;
            return;
        }
    }
    rebuild();
}

void ProviderElementBase::rebuild()
{
    // The previous build's dispose callbacks and dependencies are dropped, and the new build
    // records its dependencies afresh through Ref::watch.
    runDisposeCallbacks();
    detachFromDependencies();
    _buildSubscriptions.clear();
    if (_refState)
        _refState->element = nullptr;
    _refState = std::make_shared<RefState>(RefState{this});
    Ref ref(_refState);
    // Fresh is set before the build, so an ensureFresh that reaches this element while it builds
    // returns instead of starting another build.
    _status = Status::Fresh;
    _building = true;
    performBuild(ref);
    _building = false;
    // Dependencies dropped by this build may now be unused.
    _container.flushLater();
}

void ProviderElementBase::invalidate()
{
    if (_status == Status::Unbuilt)
        return;
    _status = Status::MustRebuild;
    notifyDependents();
}

void ProviderElementBase::valueChanged()
{
    // During a build only the version moves; dependents are told only of changes made outside a
    // build.
    ++_version;
    if (!_building)
        notifyDependents();
}

void ProviderElementBase::notifyDependents()
{
    // Only elements with listeners are queued for flush; dependents are just marked stale and
    // recompute on their next read.
    if (!_listeners.empty())
        _container.scheduleFlush(this);
    // Copy: marking may not change the set, but a listener could.
    const auto dependents = _dependents;
    for (auto *d : dependents)
        d->markStale();
}

void ProviderElementBase::markStale()
{
    // Propagation stops at an element already marked, so a dependent reached along two paths is
    // visited once.
    if (_status == Status::Stale || _status == Status::MustRebuild || _status == Status::Unbuilt)
        return;
    _status = Status::Stale;
    notifyDependents();
}

void ProviderElementBase::addDependency(ProviderElementBase *dependency)
{
    if (dependency == this)
        throw std::logic_error("a provider cannot watch itself");
    auto it = std::find_if(_dependencies.begin(), _dependencies.end(), [&](const Dependency &d) { return d.element == dependency; });
    // Watching the same provider twice in one build keeps one entry with the latest version seen.
    if (it == _dependencies.end())
        _dependencies.push_back({dependency, dependency->version()});
    else
        it->seenVersion = dependency->version();
    dependency->_dependents.insert(this);
}

void ProviderElementBase::detachFromDependencies()
{
    for (const auto &dep : _dependencies) {
        dep.element->_dependents.erase(this);
        // A dependency left with no dependents and no listeners is queued for disposal;
        // scheduleDisposeCheck ignores providers that are not auto-dispose.
        if (dep.element->isUnused())
            _container.scheduleDisposeCheck(dep.element);
    }
    _dependencies.clear();
}

void ProviderElementBase::runDisposeCallbacks()
{
    auto callbacks = std::exchange(_disposeCallbacks, {});
    for (auto &cb : callbacks)
        cb();
}

void ProviderElementBase::reportFailure(std::exception_ptr error)
{
    _container.reportFailure(_provider, error);
}

ProviderSubscription ProviderElementBase::addListener(std::function<void()> onChange)
{
    const quint64 id = _nextListenerId++;
    _listeners.push_back({id, std::move(onChange)});
    QPointer<ProviderContainer> container(&_container);
    return ProviderSubscription([this, id, container] {
        // Closing a subscription during or after the container's destruction does nothing, because
        // its elements are being torn down.
        if (!container || container->_destroying)
            return;
        std::erase_if(_listeners, [id](const Listener &l) { return l.id == id; });
        if (isUnused())
            container->scheduleDisposeCheck(this);
    });
}

// --- ProviderContainer -----------------------------------------------------------------

ProviderContainer::ProviderContainer(std::vector<Override> overrides, std::vector<ProviderObserver *> observers,
                                     QString name, QObject *parent)
    : QObject(parent)
    , _name(std::move(name))
    , _observers(std::move(observers))
{
    for (auto &o : overrides)
        _overrides[o.provider] = std::move(o.create);
}

ProviderContainer::~ProviderContainer()
{
    _destroying = true;
    // Every Ref is cut and every dispose callback runs before any element is destroyed, so the
    // callbacks still find the other elements in place.
    for (auto &[provider, element] : _elements) {
        if (element->_refState)
            element->_refState->element = nullptr;
        element->_buildSubscriptions.clear();
        element->runDisposeCallbacks();
    }
    _elements.clear();
}

ProviderElementBase &ProviderContainer::elementFor(const ProviderBase &provider)
{
    auto it = _elements.find(&provider);
    if (it != _elements.end())
        return *it->second;
    auto ov = _overrides.find(&provider);
    // The element is stored under the original provider, so every read of that provider gets the
    // overridden element.
    auto element = ov != _overrides.end() ? ov->second(*this) : provider.createElement(*this);
    auto &ref = *element;
    _elements.emplace(&provider, std::move(element));
    // A new auto-dispose entry is checked at the next flush, so one that was only read, and
    // neither watched nor listened to, is dropped then.
    if (provider.autoDispose())
        scheduleDisposeCheck(&ref);
    return ref;
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    auto it = _elements.find(&provider);
    if (it != _elements.end())
        it->second->invalidate();
}

void ProviderContainer::scheduleFlush(ProviderElementBase *element)
{
    _pendingListeners.insert(element);
    flushLater();
}

void ProviderContainer::scheduleDisposeCheck(ProviderElementBase *element)
{
    if (!element->provider().autoDispose())
        return;
    _pendingDisposal.insert(element);
    flushLater();
}

void ProviderContainer::flushLater()
{
    if (_flushScheduled || _destroying)
        return;
    _flushScheduled = true;
    QMetaObject::invokeMethod(this, &ProviderContainer::flush, Qt::QueuedConnection);
}

void ProviderContainer::flush()
{
    _flushScheduled = false;
    // Listeners may change state again; loop until quiet.
    while (!_pendingListeners.empty()) {
        auto pending = std::exchange(_pendingListeners, {});
        for (auto *element : pending) {
            if (!_elements.count(&element->provider()))
                continue;
            // Copy: a listener may close its own subscription.
            auto listeners = element->_listeners;
            for (auto &l : listeners) {
                const bool stillThere = std::any_of(element->_listeners.begin(), element->_listeners.end(),
                                                    [&](const auto &x) { return x.id == l.id; });
                if (!stillThere)
                    continue;
                // Called from the event loop: an error must not leave it (that ends the
                // process); it is reported as an uncaught error instead.
                try {
                    l.onChange();
                } catch (...) {
                    reportUncaught(std::current_exception());
                }
            }
        }
    }
    // Disposal runs only after the listeners are quiet, so a listener that subscribes during its
    // callback keeps that entry.
    while (!_pendingDisposal.empty()) {
        auto pending = std::exchange(_pendingDisposal, {});
        for (auto *element : pending) {
            auto it = _elements.find(&element->provider());
            // Checked again because the entry may have been replaced by a new element for the same
            // provider, or may have gained a dependent or listener since it was queued.
            if (it == _elements.end() || it->second.get() != element || !element->isUnused())
                continue;
            dispose(element);
        }
    }
}

void ProviderContainer::dispose(ProviderElementBase *element)
{
    if (element->_refState)
        element->_refState->element = nullptr;
    element->_buildSubscriptions.clear();
    element->runDisposeCallbacks();
    // Detaching may queue this element's own dependencies for disposal; the enclosing loop in
    // flush handles them in its next round.
    element->detachFromDependencies();
    _pendingListeners.erase(element);
    _elements.erase(&element->provider());
}

void ProviderContainer::reportFailure(const ProviderBase &provider, std::exception_ptr error)
{
    for (auto *o : _observers)
        o->providerDidFail(provider, error);
}

} // namespace tolva
