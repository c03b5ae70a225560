/*
 * Drives the tab shell from the router and a set of providers. Every router change and every
 * watched provider change runs recompute. recompute derives the review mode, the second tab's
 * badge and the visibility of optional rail entries, then rebuilds both entry models. User actions
 * run as detached coroutines that first ask mayLeave and then call the router; their QPointer
 * argument lets each step stop once the model is destroyed. Two pending PageResult slots tie the
 * signals that ask QML for a leave confirmation or a notice to the answer methods that complete
 * them.
 */
#include "navigation/nav_shell_model.h"

#include "core/async.h"
#include "features/telemetry/prototype_flags.h"
#include "features/crisp_support/crisp_support.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/hands_free_screens/hands_free_controller.h"
#include "features/home_screens/home_providers.h"
#include "features/home_screens/home_state.h"
#include "features/languages/professional_course_notice.h"
#include "features/onboarding/course_catalog.h"
#include "features/tutorial/tutorial_runner.h"
#include "features/learning_screens/learning_session.h"
#include "features/localization/app_locale.h"
#include "features/product/current_course.h"
#include "features/web_platforms/web_platforms.h"
#include "l10n/app_localizations_provider.h"
#include "navigation/learning_inputs.h"

#include <QTimer>

namespace tolva {
namespace {

// Builds the resource path of an SVG icon under qrc:/assets/icons from its bare name.
QString icon(const char *name)
{
    return QStringLiteral("qrc:/assets/icons/%1.svg").arg(QLatin1String(name));
}

} // namespace

NavShellModel::NavShellModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container the model keeps its defaults and watches nothing; location() then
    // reports "/" and currentBranch() 0.
    if (!hasContainer())
        return;
    // The router is null where appRouterOverride() is not installed. The model then reacts only to
    // providers, and the guarded navigation actions return without doing anything.
    _router = read(appRouterProvider);
    if (_router)
        connect(_router.get(), &AppRouter::changed, this, &NavShellModel::recompute);
    // Each watched provider only triggers a full recompute; the value passed in is ignored and
    // read again there.
    auto again = [this](const auto &) { recompute(); };
    watch(shellLearningInputsProvider, again);
    watch(homeNextStepPrototypeProvider, again);
    watch(homeStateProvider, again);
    watch(hasDialogsProvider, again);
    watch(academyTabVisibleProvider, again);
    watch(appLocaleProvider, again);
    recompute();
}

void NavShellModel::recompute()
{
    // While the counters load or have failed, due counts as 0 and the cap as 50.
    const auto inputs = read(shellLearningInputsProvider);
    const int due = inputs.due.value_or(0);
    const int cap = inputs.cap.value_or(50);
    const auto proto = read(homeNextStepPrototypeProvider);
    _prototype = proto.hasValue() && proto.value();
    std::optional<HomeState> home;
    // The home state is read only in prototype mode; otherwise the badge comes from the learning
    // counters.
    if (_prototype) {
        const auto state = read(homeStateProvider);
        if (state.hasValue())
            home = state.value();
    }
    if (home) {
        // In the prototype the home state decides alone: the badge is the next session's size, and
        // there is no badge when it has none.
        _reviewMode = home->isReviewStep();
        const auto size = home->nextSessionSize();
        _badge = size ? std::optional<QString>(QString::number(*size)) : std::nullopt;
    } else {
        // Review mode needs due cards and an unused hourly quota. Example: due 0 gives learn mode
        // with a "+" badge; due 120 with cap 50 and no quota used gives review mode with
        // limitedReviewCountLabel(120, 50).
        _reviewMode = due > 0 && !inputs.quotaUsed;
        _badge = _reviewMode ? limitedReviewCountLabel(due, cap) : QStringLiteral("+");
    }
    const auto dialogs = read(hasDialogsProvider);
    // Dialogs stay visible unless the provider has loaded and said false, so loading or failure
    // still shows the entry. The academy entry is the reverse: it shows only when loaded and true.
    _dialogsVisible = !(dialogs.hasValue() && !dialogs.value());
    const auto academy = read(academyTabVisibleProvider);
    _academyVisible = academy.hasValue() && academy.value();
    // Both models are rebuilt from the fields just set, before changed is emitted.
    _tabs->setEntries(buildTabs());
    _wideEntries->setEntries(buildWideEntries());
    emit changed();
    maybeScheduleHomeTutorial(location());
}

// Both setters share one notify signal; setting the same object again emits nothing.
void NavShellModel::setTutorialHost(QObject *host)
{
    if (_tutorialHost == host)
        return;
    _tutorialHost = host;
    emit tutorialTargetChanged();
}

void NavShellModel::setReviewTabTarget(QObject *target)
{
    if (_reviewTabTarget == target)
        return;
    _reviewTabTarget = target;
    emit tutorialTargetChanged();
}

// Leaving "/" re-arms the flag, so each return to home may schedule the tutorial again. Repeated
// recomputes while staying on "/" schedule it only once.
void NavShellModel::maybeScheduleHomeTutorial(const QString &location)
{
    if (location != QLatin1String("/")) {
        _homeTutorialScheduled = false;
        return;
    }
    if (std::exchange(_homeTutorialScheduled, true))
        return;
    // After the current frame, so that the tab's icon is laid out.
    QTimer::singleShot(0, this, [this] { startDetached(runHomeTutorial(QPointer<NavShellModel>(this))); });
}

// Shows the in-place course notice first, then the home coach mark unless the prototype home is
// on. self is checked after every suspension, since the model may be destroyed while a step is
// awaited.
QCoro::Task<void> NavShellModel::runHomeTutorial(QPointer<NavShellModel> self)
{
    if (!self)
        co_return;
    ProviderContainer *c = self->containerHandle();
    if (!c)
        co_return;
    // The completer is set on every path. A throwing notice is caught, the completer is set, and
    // only then is the error rethrown.
    auto completer = c->read(homeStartupMessagesShownProvider);
    std::exception_ptr noticeError;
    try {
        NoticeHost host;
        // The notice host counts the shell as mounted while the model lives, and shows its dialog
        // through askNotice.
        host.mounted = [self] { return !self.isNull(); };
        host.dialog = [self](QString title, QString content, QString confirm, QString cancel) {
            return askNotice(self, std::move(title), std::move(content), std::move(confirm), std::move(cancel));
        };
        co_await maybeShowInPlaceCourseNotice(host, c);
    } catch (...) {
        noticeError = std::current_exception();
    }
    // Screens waiting for the start-up messages go on whatever happened.
    completer->set();
    if (noticeError)
        std::rethrow_exception(noticeError);
    if (!self)
        co_return;

    bool prototype = false;
    try {
        // A prototype flag that fails to load counts as off, so the tutorial still runs.
        prototype = co_await c->readFuture(homeNextStepPrototypeProvider);
    } catch (...) {
    }
    if (!self || prototype)
        co_return; // the prototype home has its own guidance

    const int due = c->read(shellLearningInputsProvider).due.value_or(0);
    const auto table = c->read(appLocalizationsProvider);
    // Due cards choose the memorize message over the start message; the spoken text uses the same
    // key with "Spoken" appended.
    const QString key = due > 0 ? QStringLiteral("tooltipDashboardMemorize") : QStringLiteral("tooltipStartLearning");
    const QString text = table->message(key);
    // Said without "Tap here", which a keyboard does not do.
    const QString spoken = table->message(key + QStringLiteral("Spoken"));
    // The steps and the route check capture a QPointer and a weak_ptr instead of self, so they
    // keep neither the target nor the router alive. A destroyed target reads as null, and a
    // destroyed router makes the route check false.
    QPointer<QObject> target = self->_reviewTabTarget;
    std::weak_ptr<AppRouter> router = self->_router;
    TutorialRun run;
    run.host = self->_tutorialHost;
    run.avatarAsset = QStringLiteral("qrc:/") + courseCoachAvatarAsset(c->read(courseProvider));
    run.id = QStringLiteral("home");
    run.buildSteps = [target, text, spoken] {
        CoachMarkStep step;
        step.targetKey = target;
        step.message = text;
        step.spokenMessage = spoken;
        step.shape = CoachMarkShape::Circle;
        step.placement = CoachMarkPlacement::Auto;
        step.padding = 8;
        step.radius = 12;
        return std::vector<CoachMarkStep>{step};
    };
    run.routeListenable = self->_router.get();
    // The tutorial's route counts as current only while the shell itself is in front on "/", not
    // while a page lies above it.
    run.isHostRouteCurrent = [router] {
        auto r = router.lock();
        return r && r->shellOnTop() && r->path() == QLatin1String("/");
    };
    co_await maybeRunTutorial(c, std::move(run));
}

// One entry per branch, with the branch index as text for its id. The second tab's row in the
// table has a null key, so its label follows review mode; only that tab carries the badge. The
// selection follows the router's current branch.
std::vector<NavEntry> NavShellModel::buildTabs() const
{
    const QString review = _reviewMode ? QStringLiteral("menuReview") : QStringLiteral("learn");
    const std::pair<const char *, QString> table[] = {{"menuHome", icon("accueil")},
                                                      {nullptr, icon("reviser")},
                                                      {"menuExplore", icon("explorer")},
                                                      {"menuProgress", icon("progression")},
                                                      {"menuMore", icon("plus_nav")}};
    std::vector<NavEntry> out;
    for (int i = 0; i < kBranchCount; ++i) {
        NavEntry tab;
        tab.id = QString::number(i);
        tab.labelKey = table[i].first ? QString::fromLatin1(table[i].first) : review;
        tab.icon = table[i].second;
        tab.hasBadge = i == 1 && _badge.has_value();
        tab.badge = i == 1 ? badge() : QString();
        tab.selected = i == currentBranch();
        out.push_back(std::move(tab));
    }
    return out;
}

// Maps the shell's location to the rail place it belongs to: the search page by exact match,
// dialogs, hands-free and about by prefix, any other settings page to preferences, and an empty
// string otherwise. Example: "/settings/about/licences" gives "/settings/about", because that
// prefix is tested before "/settings/". "/settings" alone gives an empty string.
QString NavShellModel::secondaryLocation() const
{
    const QString loc = location();
    if (loc == QLatin1String("/explore/search"))
        return loc;
    for (const char *prefix : {"/dialogs", "/hands-free", "/settings/about"}) {
        if (loc.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(prefix);
    }
    if (loc.startsWith(QLatin1String("/settings/")))
        return QStringLiteral("/settings/preferences");
    return QString();
}

std::vector<NavEntry> NavShellModel::buildWideEntries() const
{
    const QString secondary = secondaryLocation();
    // A tab entry can be selected only when no place matches and the shell is not on the
    // "/settings" hub. Since place targets differ, at most one rail entry shows as selected.
    const bool tabSelectable = secondary.isEmpty() && location() != QLatin1String("/settings");
    std::vector<NavEntry> out;
    auto tab = [&](const char *id, const QString &labelKey, const QString &iconPath, int index, bool withBadge) {
        out.push_back(NavEntry{QString::fromLatin1(id), labelKey, QString(), iconPath, withBadge && _badge.has_value(),
                               withBadge ? badge() : QString(), tabSelectable && currentBranch() == index});
    };
    // Places without a target (contact, chat, academy) are actions and never show as selected.
    auto place = [&](const char *id, const char *labelKey, const QString &iconPath, const QString &target) {
        out.push_back(NavEntry{QString::fromLatin1(id), QString::fromLatin1(labelKey), QString(), iconPath, false, QString(),
                               !target.isEmpty() && secondary == target});
    };
    // The rail order mixes tabs and places. When the dialogs or academy entries drop out,
    // setEntries turns that into row removals that leave the other delegates in place.
    tab("home", QStringLiteral("menuHome"), icon("accueil"), 0, false);
    tab("review", _reviewMode ? QStringLiteral("menuReview") : QStringLiteral("learn"), icon("reviser"), 1, true);
    tab("explore", QStringLiteral("menuExplore"), icon("explorer"), 2, false);
    place("search", "search", icon("search"), QStringLiteral("/explore/search"));
    if (_dialogsVisible)
        place("dialogs", "menuDialog", icon("dialogue"), QStringLiteral("/dialogs"));
    tab("progress", QStringLiteral("menuProgress"), icon("progression"), 3, false);
    place("handsFree", "menuHandsFree", icon("mainlibres"), QStringLiteral("/hands-free"));
    place("about", "about", icon("info"), QStringLiteral("/settings/about"));
    place("settings", "settings", icon("settings"), QStringLiteral("/settings/preferences"));
    place("contact", "contactButton", icon("contact"), QString());
    place("chat", "productChatName", icon("chat_assistant"), QString());
    if (_academyVisible)
        place("academy", "premiumCourses", icon("lecon"), QString());
    return out;
}

// Example: 800×600 gives Rail, 1200×480 gives Bar because the height is under 500, and 1024×500
// gives ExtendedRail.
NavShellModel::Layout NavShellModel::layoutFor(qreal width, qreal height)
{
    if (width < 700 || height < 500)
        return Bar;
    return width >= 1024 ? ExtendedRail : Rail;
}

void NavShellModel::selectTab(int index)
{
    // Review mode and location are captured at the tap, so the action follows that state even if
    // it changes while the confirmation waits.
    startDetached(selectTabGuarded(QPointer<NavShellModel>(this), index, _reviewMode, location()));
}

QCoro::Task<void> NavShellModel::selectTabGuarded(QPointer<NavShellModel> self, int index, bool reviewMode, QString location)
{
    const bool mayGo = co_await mayLeave(self, location);
    if (!mayGo || !self || !self->_router)
        co_return;
    // In review mode the second tab starts a review session as a page above the shell instead of
    // switching branch.
    if (index == 1 && reviewMode)
        self->_router->pushPage(QStringLiteral("/learn?mode=review"));
    else
        self->_router->switchBranch(index);
}

void NavShellModel::activateEntry(const QString &id)
{
    // Only these four rail ids map to branches; every other id is handled as a place action by
    // openGuarded.
    static const std::pair<const char *, int> tabsById[] = {{"home", 0}, {"review", 1}, {"explore", 2}, {"progress", 3}};
    for (const auto &[name, index] : tabsById) {
        if (id == QLatin1String(name)) {
            selectTab(index);
            return;
        }
    }
    startDetached(openGuarded(QPointer<NavShellModel>(this), location(), id));
}

QCoro::Task<void> NavShellModel::openGuarded(QPointer<NavShellModel> self, QString location, QString id)
{
    const bool mayGo = co_await mayLeave(self, location);
    if (!mayGo || !self || !self->_router)
        co_return;
    auto &router = *self->_router;
    if (id == QLatin1String("search"))
        router.go(QStringLiteral("/explore/search"));
    else if (id == QLatin1String("dialogs"))
        router.go(QStringLiteral("/dialogs"));
    else if (id == QLatin1String("handsFree"))
        router.go(QStringLiteral("/hands-free"));
    else if (id == QLatin1String("about"))
        router.go(QStringLiteral("/settings/about"));
    else if (id == QLatin1String("settings"))
        router.go(QStringLiteral("/settings/preferences"));
    else if (id == QLatin1String("contact")) {
        co_await openCrispSupport(self.data(), self->containerHandle());
    }
    else if (id == QLatin1String("chat"))
        router.pushPage(QStringLiteral("/tolvachat"));
    else if (id == QLatin1String("academy")) {
        // Academy takes the first two letters of the UI locale's name together with the target
        // language; contact and academy open through their own helpers, not the router.
        const QString ui = self->read(appLocaleProvider).name().left(2);
        const auto table = modelTexts(*self);
        co_await openAcademyPage(self->containerHandle(), academyLangQuery(ui, self->read(targetLanguageProvider)),
                                 table->message(QStringLiteral("premiumCourses")));
    }
}

void NavShellModel::leaveHubOnWide()
{
    // Sends the shell to the first branch only when its current branch shows the "/settings" hub.
    if (_router && _router->shellPath() == QLatin1String("/settings"))
        _router->switchBranch(0);
}

void NavShellModel::answerLeave(const QVariant &answer)
{
    // Each answer completes its pending request at most once; an answer with nothing pending is
    // dropped.
    if (auto pending = std::exchange(_leaveAnswer, nullptr))
        pending->set(answer);
}

void NavShellModel::answerNotice(const QVariant &answer)
{
    if (auto pending = std::exchange(_noticeAnswer, nullptr))
        pending->set(answer);
}

QCoro::Task<std::optional<bool>> NavShellModel::askNotice(QPointer<NavShellModel> self, QString title, QString content,
                                                         QString confirm, QString cancel)
{
    if (!self)
        co_return std::nullopt;
    auto answer = std::make_shared<PageResult>();
    // A newer notice first completes the pending one with an empty value, so the earlier awaiter
    // resumes with no answer instead of waiting forever.
    if (self->_noticeAnswer)
        self->_noticeAnswer->set({});
    self->_noticeAnswer = answer;
    emit self->noticeRequested(title, content, confirm, cancel);
    co_await answer->ready();
    const QVariant value = answer->value();
    // Anything but a bool, including null from QML or a superseded request, is returned as no
    // answer.
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<bool> NavShellModel::mayLeave(QPointer<NavShellModel> self, QString location)
{
    // Only leaving "/hands-free" while playback runs asks the learner; every other case passes at
    // once.
    if (location != QLatin1String("/hands-free") || !self)
        co_return true;
    if (!self->read(handsFreeControllerProvider).playing)
        co_return true;
    auto table = modelTexts(*self);
    auto answer = std::make_shared<PageResult>();
    if (self->_leaveAnswer)
        self->_leaveAnswer->set({});
    self->_leaveAnswer = answer;
    emit self->confirmLeaveRequested(table->message(QStringLiteral("askConfirmationLeavingLearningTitle")),
                                     table->message(QStringLiteral("handsFreeLeaveMsg")), table->message(QStringLiteral("yes")),
                                     table->message(QStringLiteral("no")));
    co_await answer->ready();
    const QVariant value = answer->value();
    // Refuses on no, null, a superseded request or a destroyed model. A yes awaits the
    // controller's openSettings before the move is allowed.
    if (!self || value.typeId() != QMetaType::Bool || !value.toBool())
        co_return false;
    auto *handsFree = self->readNotifier(handsFreeControllerProvider);
    if (!handsFree)
        co_return false;
    co_await handsFree->openSettings();
    co_return !self.isNull();
}

} // namespace tolva
