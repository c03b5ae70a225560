/*
 * Keeps the navigation state as a root stack and one page stack per shell branch (tab). Each root
 * entry is either a page or the shell marker. go replaces the root stack. pushPage adds a page to
 * the root or to a branch and returns a PageResult; pop later fills it with a value, and a
 * discarded page's result gets an empty one. Every location first passes through redirected, which
 * applies the launch gate's redirects repeatedly. Each change tells the root or branch observer
 * and emits changed. appRouterOverride installs a router per container that refreshes whenever the
 * launch gate changes.
 */
#include "navigation/app_router.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace tolva {

AppRouter::AppRouter(GateReader gate, QObject *parent)
    : Router(parent)
    , _gate(std::move(gate))
{
    // The start location goes through the gate's redirects like any other.
    go(QStringLiteral("/"));
}

AppRouter::~AppRouter()
{
    // Pending results are completed with an empty value, so whatever awaits them in awaitResult
    // can resume.
    for (auto &[key, result] : _results)
        result->set({});
}

bool AppRouter::shellInStack() const
{
    return std::any_of(_root.begin(), _root.end(), [](const RootEntry &e) { return e.shell; });
}

bool AppRouter::holdsPage(quint64 key) const
{
    // Shell entries carry an empty page and are skipped.
    const auto inRoot = std::any_of(_root.begin(), _root.end(), [key](const RootEntry &e) { return !e.shell && e.page.key == key; });
    return inRoot || std::any_of(_branches.begin(), _branches.end(), [key](const std::vector<RoutePage> &branch) {
               return std::any_of(branch.begin(), branch.end(), [key](const RoutePage &page) { return page.key == key; });
           });
}

const RoutePage *AppRouter::topPage() const
{
    if (_root.empty())
        return nullptr;
    if (!_root.back().shell)
        return &_root.back().page;
    // With the shell on top, the top page is the last page of the current branch; an empty branch
    // gives none.
    const auto &branch = _branches[_currentBranch];
    return branch.empty() ? nullptr : &branch.back();
}

QString AppRouter::location() const
{
    const RoutePage *page = topPage();
    return page ? page->location : QStringLiteral("/");
}

QString AppRouter::redirected(const QString &location) const
{
    QString current = location;
    // Up to kRedirectLimit + 1 steps. For example, "/" → "/welcome" stops when the gate gives no
    // further target. A cycle uses up every step and returns a null string.
    for (int i = 0; i <= kRedirectLimit; ++i) {
        // Without a gate reader, the gate counts as open.
        const auto target = launchRedirect(_gate ? _gate() : LaunchGate::open, locationPath(current));
        if (!target || *target == current)
            return current;
        current = *target;
    }
    logWarn(QStringLiteral("router"), QStringLiteral("Trop de redirections pour ") + locationPath(location));
    return QString(); // matches nothing: the not-found page
}

RoutePage AppRouter::keyed(RoutePage page)
{
    // Keys grow for the router's whole life and are never reused, so two pages at the same
    // location stay distinct in _results and holdsPage.
    page.key = _nextKey++;
    return page;
}

void AppRouter::dropPage(const RoutePage &page)
{
    // Only pages opened by pushPage have an entry. It is erased before set, so the map no longer
    // holds the page whatever set triggers.
    auto it = _results.find(page.key);
    if (it == _results.end())
        return;
    auto result = it->second;
    _results.erase(it);
    result->set({});
}

void AppRouter::setBranch(int branch, std::vector<RoutePage> pages)
{
    // Every old page of the branch is dropped, so a pending result gets an empty value.
    for (const auto &page : _branches[branch])
        dropPage(page);
    _branches[branch].clear();
    for (auto &page : pages)
        _branches[branch].push_back(keyed(std::move(page)));
}

void AppRouter::go(const QString &location, const QVariant &extra)
{
    const QString target = redirected(location);
    // A null target means the redirects never settled; the not-found page for the original
    // location replaces the match.
    RouteMatch match = matchLocation(target.isNull() ? location : target, target.isNull() ? QVariant() : extra);
    if (target.isNull())
        match = RouteMatch{RouteMatch::Kind::notFound, -1, {notFoundPage(location)}};

    // Other branch stacks are kept. A shell match replaces only its own branch.
    for (const auto &entry : _root) {
        if (!entry.shell)
            dropPage(entry.page);
    }
    _root.clear();
    if (match.kind == RouteMatch::Kind::shell) {
        _root.push_back(RootEntry{true, {}});
        _currentBranch = match.branch;
        setBranch(match.branch, std::move(match.pages));
    } else {
        for (auto &page : match.pages)
            _root.push_back(RootEntry{false, keyed(std::move(page))});
    }
    // observerFor picks the branch observer or the root one; a replacement reports no previous
    // page.
    if (const RoutePage *top = topPage())
        observerFor(_root.back().shell).didReplace(top->name, QString());
    emit changed();
}

std::shared_ptr<PageResult> AppRouter::pushPage(const QString &location, const QVariant &extra)
{
    const QString target = redirected(location);
    RouteMatch match = target.isNull() ? RouteMatch{RouteMatch::Kind::notFound, -1, {notFoundPage(location)}}
                                       : matchLocation(target, extra);

    // From a page above the shell, a location inside the shell opens above that page when a
    // top-level twin exists, else the shell is shown again at that location.
    if (shellInStack() && !shellOnTop() && match.kind == RouteMatch::Kind::shell) {
        // For example, "/explore/card/12/edit" captures "/card/12/edit" and pushes
        // "/card/12/edit?from=explore".
        static const QRegularExpression exploreCard(QStringLiteral("^/explore(/card/\\d+(?:/edit)?)$"));
        if (target == QLatin1String("/settings/certificate"))
            return pushPage(QStringLiteral("/certificate"), extra);
        if (const auto m = exploreCard.match(target); m.hasMatch())
            return pushPage(m.captured(1) + QStringLiteral("?from=explore"), extra);
        // Other shell locations rebuild the stack through go. The returned result is already set
        // to empty, so an awaiter resumes at once.
        go(target, extra);
        auto done = std::make_shared<PageResult>();
        done->set({});
        return done;
    }

    auto result = std::make_shared<PageResult>();
    // Read before the stacks change, so observers get the page that was in front.
    const QString previous = topPage() ? topPage()->name : QString();
    // A page of another tab opened from a tab's page stacks on the tab in front: its back arrow
    // leads to where the learner opened it, and the other tab keeps its own pages. A tab's own
    // root location still shows that tab.
    const bool stacksInFront = match.kind == RouteMatch::Kind::shell && shellOnTop() && match.branch != _currentBranch
        && !_branches[_currentBranch].empty() && locationPath(target) != branchRootLocation(match.branch);
    if (stacksInFront) {
        // Only the last matched page is pushed. The earlier matched pages are used only when a
        // branch is filled from empty.
        _branches[_currentBranch].push_back(keyed(std::move(match.pages.back())));
        _results[_branches[_currentBranch].back().key] = result;
        _branchObservers[_currentBranch].didPush(_branches[_currentBranch].back().name, previous);
    } else if (match.kind == RouteMatch::Kind::shell) {
        if (!shellInStack()) {
            _root.push_back(RootEntry{true, {}});
            _currentBranch = match.branch;
            setBranch(match.branch, std::move(match.pages));
        } else {
            _currentBranch = match.branch;
            // An empty branch takes every matched page; a branch with pages gets only the last
            // one.
            if (_branches[match.branch].empty())
                setBranch(match.branch, std::move(match.pages));
            else
                _branches[match.branch].push_back(keyed(std::move(match.pages.back())));
        }
        _results[_branches[match.branch].back().key] = result;
        _branchObservers[match.branch].didPush(_branches[match.branch].back().name, previous);
    } else {
        _root.push_back(RootEntry{false, keyed(std::move(match.pages.back()))});
        _results[_root.back().page.key] = result;
        _rootObserver.didPush(_root.back().page.name, previous);
    }
    emit changed();
    return result;
}

QCoro::Task<QVariant> AppRouter::awaitResult(std::shared_ptr<PageResult> result)
{
    co_await result->ready();
    co_return result->value();
}

QCoro::Task<QVariant> AppRouter::push(QString location, QVariant extra)
{
    return awaitResult(pushPage(location, extra));
}

bool AppRouter::pop(const QVariant &result)
{
    if (_root.empty())
        return false;
    RoutePage popped;
    bool shell = false;
    if (_root.back().shell) {
        auto &branch = _branches[_currentBranch];
        // A tab's root page is not popped. If something lies below the shell, the shell is popped
        // instead.
        if (branch.size() < 2) {
            if (_root.size() < 2)
                return false;
            // The shell itself lies above a page: it goes away with its branch stacks kept.
            _root.pop_back();
            emit changed();
            return true;
        }
        popped = branch.back();
        branch.pop_back();
        shell = true;
    } else {
        if (_root.size() < 2)
            return false;
        popped = _root.back().page;
        _root.pop_back();
    }
    // Pages placed by go, setBranch or switchBranch have no entry, so their pop delivers nothing.
    if (auto it = _results.find(popped.key); it != _results.end()) {
        auto pageResult = it->second;
        _results.erase(it);
        pageResult->set(result);
    }
    // shell records which stack lost the page, so the matching observer is told.
    if (const RoutePage *top = topPage())
        observerFor(shell).didPop(popped.name, top->name);
    emit changed();
    return true;
}

void AppRouter::switchBranch(int index)
{
    if (index < 0 || index >= kBranchCount)
        return;
    // A branch shown again keeps its pages (no screen view); one never shown opens at its root.
    if (_branches[index].empty()) {
        RouteMatch match = matchLocation(branchRootLocation(index));
        setBranch(index, std::move(match.pages));
        // A branch opened this way reports a push with no previous page.
        _branchObservers[index].didPush(_branches[index].back().name, QString());
    }
    _currentBranch = index;
    emit changed();
}

void AppRouter::refresh()
{
    const QString current = location();
    const QString target = redirected(current);
    // A null target (redirects that never settle) makes go show the not-found page for the current
    // location.
    if (target != current)
        go(target.isNull() ? current : target);
}

Override appRouterOverride()
{
    return routerProvider.overrideWith([](Ref &ref) -> RouterPtr {
        ProviderContainer *container = &ref.container();
        // The reader reads the gate afresh at each redirect.
        auto router = std::make_shared<AppRouter>([container] { return container->read(launchGateProvider); });
        // A weak pointer keeps the listener from holding the router alive.
        std::weak_ptr<AppRouter> weak = router;
        ref.listen(launchGateProvider, [weak](const LaunchGate &) {
            if (auto r = weak.lock())
                r->refresh();
        });
        return router;
    });
}

const Provider<AppRouterPtr> appRouterProvider(QStringLiteral("appRouterProvider"), [](Ref &ref) {
    // The cast gives null when routerProvider yields a router that is not an AppRouter.
    return std::dynamic_pointer_cast<AppRouter>(ref.watch(routerProvider));
});

} // namespace tolva
