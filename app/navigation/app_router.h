#pragma once

// The router: turns locations into stacks of pages. The root navigator holds the tab shell
// or the top-level pages above it; each of the five branches of the shell keeps its own stack
// while another branch is shown. Every navigation goes through the launch gate.

#include "features/telemetry/analytics_navigator_observer.h"
#include "core/routing/router.h"
#include "core/state/provider_container.h"
#include "navigation/launch_gate.h"
#include "navigation/route_table.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <array>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace tolva {

class AppRouter : public Router {
    Q_OBJECT
public:
    using GateReader = std::function<LaunchGate()>;
    static constexpr int kRedirectLimit = 5;

    // Starts at "/" (through the gate).
    explicit AppRouter(GateReader gate, QObject *parent = nullptr);
    ~AppRouter() override;

    // Replaces the stack with the one the location describes.
    void go(const QString &location, const QVariant &extra = {}) override;
    // Puts the location's page on top; completes with the value it is popped with. A page of
    // another tab opened from a tab stacks on the tab in front (a tab's root location switches
    // tabs). From a page above the shell, a location inside the shell is rewritten (see pushPage).
    QCoro::Task<QVariant> push(QString location, QVariant extra = {}) override;
    std::shared_ptr<PageResult> pushPage(const QString &location, const QVariant &extra = {}) override;
    // Pops the top page of the navigator in front; false when there is nothing to pop.
    bool pop(const QVariant &result = {}) override;
    // Shows branch `index` at the location it last showed.
    void switchBranch(int index);
    // Runs the gate again for the current location (the gate changed).
    void refresh();

    struct RootEntry {
        bool shell = false;
        RoutePage page; // for pages above (or instead of) the shell
    };
    const std::vector<RootEntry> &rootStack() const { return _root; }
    const std::vector<RoutePage> &branchStack(int branch) const { return _branches.at(branch); }
    int currentBranch() const { return _currentBranch; }
    bool shellInStack() const;
    bool shellOnTop() const override { return !_root.empty() && _root.back().shell; }
    bool canPop() const override { return shellOnTop() ? _branches[_currentBranch].size() > 1 : _root.size() > 1; }
    // The page in front (the current branch's top when the shell is in front).
    const RoutePage *topPage() const;
    // Its location (path and query), and its path.
    QString location() const override;
    // The path the shell shows (its current branch's top page), whatever lies above it.
    QString shellPath() const override
    {
        const auto &branch = _branches[_currentBranch];
        return branch.empty() ? QString() : branch.back().name;
    }
    bool holdsPage(quint64 key) const override;

private:
    // The gate's target for `location`; `location` itself when it may be shown.
    QString redirected(const QString &location) const;
    RoutePage keyed(RoutePage page);
    void dropPage(const RoutePage &page);
    void setBranch(int branch, std::vector<RoutePage> pages);
    AnalyticsNavigatorObserver &observerFor(bool shell) { return shell ? _branchObservers[_currentBranch] : _rootObserver; }
    static QCoro::Task<QVariant> awaitResult(std::shared_ptr<PageResult> result);

    GateReader _gate;
    std::vector<RootEntry> _root;
    std::array<std::vector<RoutePage>, kBranchCount> _branches;
    int _currentBranch = 0;
    quint64 _nextKey = 1;
    std::map<quint64, std::shared_ptr<PageResult>> _results;
    AnalyticsNavigatorObserver _rootObserver;
    std::array<AnalyticsNavigatorObserver, kBranchCount> _branchObservers;
};

using AppRouterPtr = std::shared_ptr<AppRouter>;

// Makes routerProvider this router (made on first read; the gate's changes refresh it). The
// start-up installs it where it makes the application's container; so does a test that needs
// real navigation.
Override appRouterOverride();

// The router with what the shell needs of it (the stacks, the branches): the one of
// routerProvider, null where appRouterOverride() is not installed.
extern const Provider<AppRouterPtr> appRouterProvider;

} // namespace tolva
