/*
 * Checks the route table and the AppRouter that uses it. matchLocation turns a location and an
 * optional extra into a RouteMatch: a kind (shell, top-level or not found), a branch index for
 * shell pages, and the list of pages to stack, each with screen, arguments and page kind. The
 * router places shell matches on per-branch stacks and other pages on a root stack above the
 * shell, rewriting some pushes along the way. launchRedirect is checked both as a plain table and
 * through a provider-built router that follows the stored privacy and onboarding choices. Push
 * results, tab memory and analytics screen views are traced through short sequences of calls.
 */
#include "core/analytics/analytics.h"
#include "core/state/provider_scope.h"
#include "core/routing/navigation_intent.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "core/utils/query_value.h"
#include "navigation/app_router.h"
#include "navigation/screen_registry.h"
#include "support/qt_test_helpers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// The gate function always answers open, so launch redirects never apply to this router.
AppRouter openRouter()
{
    return AppRouter([] { return LaunchGate::open; });
}

// Lists page names in stack order, e.g. ["/explore", "/explore/cat/12"] for "/explore/cat/12".
QStringList names(const std::vector<RoutePage> &pages)
{
    QStringList out;
    for (const auto &p : pages)
        out << p.name;
    return out;
}

// Root stack entries are either the shell or a page above it, and the shell is written as "shell".
QStringList rootNames(const AppRouter &r)
{
    QStringList out;
    for (const auto &e : r.rootStack())
        out << (e.shell ? QStringLiteral("shell") : e.page.name);
    return out;
}

} // namespace

TEST(RouteTable, LearnModeFromExactQueryText)
{
    // The mode comes from the exact query text, case included: "Review" and "listenRepeat" fall
    // back to learnNewCards, while "listen" maps to listenRepeat.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"/learn", "learnNewCards"},         {"/learn?mode=review", "review"},   {"/learn?mode=Review", "learnNewCards"},
        {"/learn?mode=memorize", "memorize"}, {"/learn?mode=write", "write"},    {"/learn?mode=listen", "listenRepeat"},
        {"/learn?mode=listenRepeat", "learnNewCards"}, {"/learn?mode=", "learnNewCards"},
    };
    for (const auto &[location, mode] : cases) {
        const auto m = matchLocation(QString::fromLatin1(location));
        ASSERT_EQ(m.kind, RouteMatch::Kind::topLevel) << location;
        EXPECT_EQ(m.pages.back().args.value("mode").toString(), QLatin1String(mode)) << location;
        EXPECT_EQ(m.pages.back().kind, PageKind::slideUp);
    }
    // Only stack=1 sets fromStack; stack=true leaves it false.
    const auto listen = matchLocation(QStringLiteral("/learn?mode=listen&stack=1"));
    EXPECT_TRUE(listen.pages.back().args.value("fromStack").toBool());
    EXPECT_FALSE(matchLocation(QStringLiteral("/learn?stack=true")).pages.back().args.value("fromStack").toBool());
}

TEST(RouteTable, ParametersQueriesAndExtras)
{
    // Branch 2 holds exploration, and the category page stacks on the tab root. from=abc is
    // dropped because it is not a number, while from=7 is kept as an integer.
    auto cat = matchLocation(QStringLiteral("/explore/cat/12?from=abc"));
    ASSERT_EQ(cat.kind, RouteMatch::Kind::shell);
    EXPECT_EQ(cat.branch, 2);
    EXPECT_EQ(names(cat.pages), (QStringList{"/explore", "/explore/cat/12"}));
    EXPECT_EQ(cat.pages.back().args.value("categoryId").toString(), "12");
    EXPECT_FALSE(cat.pages.back().args.contains("from"));
    EXPECT_EQ(matchLocation(QStringLiteral("/explore/cat/12?from=7")).pages.back().args.value("from").toLongLong(), 7);

    // A string extra of "first" sets the first flag; without an extra the flag is false.
    auto play = matchLocation(QStringLiteral("/dialogs/5/play/audio"), QStringLiteral("first"));
    EXPECT_EQ(play.branch, 4);
    EXPECT_EQ(play.pages.back().screen, "DialogScreen");
    EXPECT_TRUE(play.pages.back().args.value("first").toBool());
    EXPECT_TRUE(play.pages.back().keepAwake);
    EXPECT_FALSE(matchLocation(QStringLiteral("/dialogs/5/play/audio")).pages.back().args.value("first").toBool());
    // "audioTST" maps to the audioTrad step, and an unknown step falls back to "audio".
    EXPECT_EQ(matchLocation(QStringLiteral("/dialogs/5/steps/audioTST")).pages.back().args.value("step").toString(), "audioTrad");
    EXPECT_EQ(matchLocation(QStringLiteral("/dialogs/5/steps/bogus")).pages.back().args.value("step").toString(), "audio");

    // A string extra becomes the title; an integer extra adds no title.
    auto bonus = matchLocation(QStringLiteral("/progress/bonus/b7"), QStringLiteral("Title"));
    EXPECT_EQ(bonus.pages.back().args.value("title").toString(), "Title");
    EXPECT_FALSE(matchLocation(QStringLiteral("/progress/bonus/b7"), 42).pages.back().args.contains("title"));

    // The word is percent-decoded as UTF-8, and autotranslate=1 becomes the autoTranslate
    // argument.
    auto word = matchLocation(QStringLiteral("/explore/card/new?word=caf%C3%A9%20au&autotranslate=1"));
    EXPECT_EQ(word.pages.back().screen, "UserCardFormScreen");
    EXPECT_EQ(word.pages.back().args.value("word").toString(), QString::fromUtf8("café au"));
    EXPECT_TRUE(word.pages.back().args.value("autoTranslate").toBool());

    // The edit page stacks the tab root, the card and the edit form, three pages in all.
    auto edit = matchLocation(QStringLiteral("/explore/card/42/edit"));
    EXPECT_EQ(names(edit.pages), (QStringList{"/explore", "/explore/card/42", "/explore/card/42/edit"}));
    EXPECT_EQ(edit.pages.back().args.value("cardId").toLongLong(), 42);
    EXPECT_EQ(matchLocation(QStringLiteral("/progress/levels")).pages.back().args.value("mode").toString(), "byLevel");
    EXPECT_EQ(matchLocation(QStringLiteral("/stack/steps?resume=1")).pages.back().args.value("resume").toBool(), true);
    // Hands-free lives in branch 4, the same branch as the dialogs.
    EXPECT_EQ(matchLocation(QStringLiteral("/hands-free")).branch, 4);
    EXPECT_EQ(matchLocation(QStringLiteral("/privacy")).pages.back().kind, PageKind::platform);
}

// Query values are read the form way ("+" is a blank); a value put in by encodeQueryValue comes
// back as written, "+" included.
TEST(RouteTable, QueryValuesReadTheFormWay)
{
    // Each pair is a query and the word read from it. A repeated key keeps its first value, the
    // key itself is percent-decoded, a key with no "=" gives an empty word, and an encoded "&" or
    // "=" inside a value does not split it.
    const std::vector<std::pair<const char *, const char *>> read = {
        {"word=a+b", "a b"},           {"word=a%2Bb", "a+b"},      {"word=a%2bb", "a+b"},
        {"word=a%20b", "a b"},         {"word=%C3%A9t%C3%A9", "été"}, {"word=été", "été"},
        {"word=1&word=2", "1"},        {"wo%72d=x", "x"},          {"word", ""},
        {"x=1&&word=a%26b%3Dc", "a&b=c"},
    };
    for (const auto &[query, word] : read) {
        const auto m = matchLocation(QStringLiteral("/explore/card/new?") + QString::fromUtf8(query));
        EXPECT_EQ(m.pages.back().args.value("word").toString(), QString::fromUtf8(word)) << query;
    }
    // The key must match in full, so "words" never supplies a word.
    EXPECT_FALSE(matchLocation(QStringLiteral("/explore/card/new?words=x")).pages.back().args.contains("word"));

    // encodeQueryValue never writes "+", so a typed "+" survives form reading, which would
    // otherwise turn it into a blank.
    for (const char *typed : {"C++", "1 + 1 = 2", "a&b=c#d?e", "%2B", "l'été +", "+"}) {
        const QString text = QString::fromUtf8(typed);
        EXPECT_FALSE(encodeQueryValue(text).contains(QLatin1Char('+'))) << typed;
        const auto m = matchLocation(QStringLiteral("/explore/card/new?word=") + encodeQueryValue(text) + QStringLiteral("&autotranslate=1"));
        EXPECT_EQ(m.pages.back().args.value("word").toString(), text) << typed;
        EXPECT_TRUE(m.pages.back().args.value("autoTranslate").toBool()) << typed;
    }
}

TEST(RouteTable, EveryLocationShowsABuiltScreen)
{
    struct Case {
        const char *location;
        QVariant extra;
    };
    // One location per route. "/academy-page" takes its address from the extra map.
    const Case cases[] = {
        {"/", {}}, {"/stack", {}}, {"/stack/steps?resume=1", {}}, {"/explore", {}}, {"/explore/search", {}},
        {"/explore/cat/3", {}}, {"/explore/card/new", {}}, {"/explore/card/7", {}}, {"/explore/card/7/edit", {}},
        {"/progress", {}}, {"/progress/graph", {}}, {"/progress/levels", {}}, {"/progress/categories", {}},
        {"/progress/game-center", {}}, {"/progress/bonus", {}}, {"/progress/bonus/b1", {}}, {"/settings", {}},
        {"/settings/preferences", {}}, {"/settings/about", {}}, {"/settings/account", {}}, {"/settings/certificate", {}},
        {"/settings/admin", {}}, {"/dialogs", {}}, {"/dialogs/container/2", {}}, {"/dialogs/5/steps/audio", {}},
        {"/dialogs/5/play/audio", {}}, {"/hands-free", {}}, {"/privacy", {}}, {"/onboarding", {}}, {"/objective", {}},
        {"/tolvachat", {}}, {"/academy-page", QVariantMap{{"address", "https://example.org/a"}}}, {"/card/7", {}},
        {"/card/7/edit", {}}, {"/certificate", {}}, {"/learn?mode=review", {}},
    };
    for (const auto &c : cases) {
        const auto m = matchLocation(QString::fromLatin1(c.location), c.extra);
        ASSERT_NE(m.kind, RouteMatch::Kind::notFound) << c.location;
        for (const auto &page : m.pages) {
            // Every page of a match must name a screen with a component URL. The qrc: URL is
            // turned into a ":" resource path so QFile can check that the file is built in.
            const QString url = screenComponentUrl(page.screen);
            EXPECT_FALSE(url.isEmpty()) << c.location << ": " << qPrintable(page.screen) << " is not built";
            EXPECT_TRUE(QFile::exists(QStringLiteral(":") + QString(url).remove(QStringLiteral("qrc:"))))
                << c.location << ": " << qPrintable(url);
        }
    }
}

TEST(RouteTable, MalformedAndUnknownLocationsShowNotFound)
{
    // Each location is malformed or unknown: non-digit, negative, empty or fractional ids, an id
    // past the signed 64-bit range, no leading slash, or extra segments.
    for (const char *location : {"/explore/card/abc", "/explore/card/12x/edit", "/card/-3", "/card/", "/card/1.5/edit",
                                 "/card/99999999999999999999", "/nowhere", "/explore/nowhere", "/learn/extra", "explore", "/settings/account/x"}) {
        const auto m = matchLocation(QString::fromLatin1(location));
        EXPECT_EQ(m.kind, RouteMatch::Kind::notFound) << location;
        // A miss always gives a single NotFound page that carries the location exactly as given.
        ASSERT_EQ(m.pages.size(), 1u);
        EXPECT_EQ(m.pages.back().screen, "NotFound");
        EXPECT_EQ(m.pages.back().args.value("location").toString(), QString::fromLatin1(location));
    }
    EXPECT_EQ(matchLocation(QStringLiteral("/card/7")).pages.back().args.value("cardId").toLongLong(), 7);
    // A trailing slash still matches the exploration tab.
    EXPECT_EQ(matchLocation(QStringLiteral("/explore/")).branch, 2);
}

TEST(LaunchGate, RedirectTable)
{
    struct Case {
        LaunchGate gate;
        const char *location;
        const char *target; // nullptr: no redirect
    };
    // The privacy gate sends every location but /privacy to /privacy. The onboarding gate sends
    // everything but /onboarding to /onboarding. The open gate sends only /privacy home and leaves
    // /onboarding where it is.
    const Case cases[] = {
        {LaunchGate::privacy, "/privacy", nullptr},      {LaunchGate::privacy, "/onboarding", "/privacy"},
        {LaunchGate::privacy, "/", "/privacy"},          {LaunchGate::privacy, "/nowhere", "/privacy"},
        {LaunchGate::onboarding, "/privacy", "/onboarding"}, {LaunchGate::onboarding, "/onboarding", nullptr},
        {LaunchGate::onboarding, "/learn", "/onboarding"}, {LaunchGate::open, "/privacy", "/"},
        {LaunchGate::open, "/onboarding", nullptr},      {LaunchGate::open, "/explore", nullptr},
    };
    for (const auto &c : cases) {
        const auto target = launchRedirect(c.gate, QString::fromLatin1(c.location));
        if (c.target)
            EXPECT_EQ(target, QString::fromLatin1(c.target)) << c.location;
        else
            EXPECT_FALSE(target.has_value()) << c.location;
    }
}

TEST(LaunchGate, RouterFollowsTheStoredChoices)
{
    ProviderContainer c({appRouterOverride()});
    // With no stored choices the router starts on /privacy, and a go elsewhere is redirected back
    // there.
    auto router = c.read(appRouterProvider);
    EXPECT_EQ(router->location(), "/privacy");
    router->go(QStringLiteral("/explore/card/7"));
    EXPECT_EQ(router->location(), "/privacy");

    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    // The change reaches the router only after events run, so the loop waits for it.
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/onboarding"; }));

    c.readNotifier(onboardingDoneProvider).set(true);
    test::processEvents();
    EXPECT_EQ(router->location(), "/onboarding") << "an open gate never moves the learner off onboarding";
    // With the gate open, /privacy redirects home, and home is shown inside the shell.
    router->go(QStringLiteral("/privacy"));
    EXPECT_EQ(router->location(), "/");
    EXPECT_TRUE(router->shellOnTop());

    // After replay the router is expected back on /onboarding.
    c.readNotifier(onboardingDoneProvider).replay();
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/onboarding"; }));
}

TEST(Router, PushFromAboveTheShellIsRewritten)
{
    auto router = openRouter();
    router.go(QStringLiteral("/"));
    // /learn is a slide-up top-level page, so it is placed on the root stack above the shell.
    router.pushPage(QStringLiteral("/learn?mode=review"));
    ASSERT_EQ(rootNames(router), (QStringList{"shell", "/learn"}));

    // A card of the exploration branch opens above the session page.
    auto card = router.pushPage(QStringLiteral("/explore/card/7"));
    EXPECT_EQ(rootNames(router), (QStringList{"shell", "/learn", "/card/7"}));
    EXPECT_EQ(router.location(), "/card/7?from=explore");
    router.pushPage(QStringLiteral("/explore/card/42/edit"));
    EXPECT_EQ(router.location(), "/card/42/edit?from=explore");
    router.pushPage(QStringLiteral("/settings/certificate"));
    EXPECT_EQ(router.location(), "/certificate");

    // Any other location inside the shell drops the pages above it.
    auto progress = router.pushPage(QStringLiteral("/progress"));
    EXPECT_TRUE(progress->isSet());
    EXPECT_FALSE(progress->value().isValid());
    EXPECT_TRUE(card->isSet()) << "pages dropped by the replacement end without a result";
    EXPECT_EQ(rootNames(router), (QStringList{"shell"}));
    EXPECT_EQ(router.currentBranch(), 3);
    EXPECT_EQ(router.location(), "/progress");
}

TEST(Router, PushInsideTheShellStacksInItsBranch)
{
    auto router = openRouter();
    router.go(QStringLiteral("/explore"));
    // Inside the shell, a page of the branch in front stacks on that branch; the root stack keeps
    // only the shell.
    router.pushPage(QStringLiteral("/explore/card/7"));
    EXPECT_EQ(rootNames(router), (QStringList{"shell"}));
    EXPECT_EQ(names(router.branchStack(2)), (QStringList{"/explore", "/explore/card/7"}));
    EXPECT_EQ(router.location(), "/explore/card/7");

    // /settings/certificate from inside the shell is not rewritten; it stacks on the tab in
    // front.
    router.pushPage(QStringLiteral("/settings/certificate"));
    EXPECT_EQ(router.currentBranch(), 2);
    EXPECT_EQ(router.location(), "/settings/certificate");
    EXPECT_EQ(names(router.branchStack(2)), (QStringList{"/explore", "/explore/card/7", "/settings/certificate"}));
}

// Dialogues and hands-free opened from the home: back leads home, and the More tab still opens
// its menu; a tab's root location still switches tabs.
TEST(Router, APageOfAnotherTabStacksOnTheTabInFront)
{
    auto router = openRouter();
    // Visiting branch 4 first builds its root /settings, so the checks below can show it
    // untouched.
    router.switchBranch(4);
    router.switchBranch(0);
    for (const char *location : {"/dialogs", "/hands-free", "/explore/card/new"}) {
        SCOPED_TRACE(location);
        auto opened = router.pushPage(QString::fromLatin1(location));
        EXPECT_EQ(router.currentBranch(), 0);
        // locationPath drops the query, so the stacked page is named by its path.
        EXPECT_EQ(names(router.branchStack(0)), (QStringList{"/", locationPath(QString::fromLatin1(location))}));
        EXPECT_EQ(names(router.branchStack(4)), (QStringList{"/settings"}));
        // pop's argument becomes the result of the handle that pushPage returned.
        EXPECT_TRUE(router.pop(QStringLiteral("back")));
        EXPECT_EQ(router.location(), "/");
        EXPECT_EQ(opened->value().toString(), "back");
    }
    // Pages opened from a page of another tab stay on the same tab.
    router.pushPage(QStringLiteral("/dialogs"));
    router.pushPage(QStringLiteral("/dialogs/5/steps/audio"));
    EXPECT_EQ(names(router.branchStack(0)), (QStringList{"/", "/dialogs", "/dialogs/5/steps/audio"}));
    // The stack built on branch 0 survives a round trip through another tab.
    router.switchBranch(4);
    EXPECT_EQ(router.location(), "/settings");
    router.switchBranch(0);
    EXPECT_EQ(router.location(), "/dialogs/5/steps/audio");

    // A tab's root location switches tabs instead of stacking.
    router.pushPage(QStringLiteral("/progress"));
    EXPECT_EQ(router.currentBranch(), 3);
    EXPECT_EQ(router.location(), "/progress");
}

TEST(Router, PushReturnsThePoppedResult)
{
    auto router = openRouter();
    router.go(QStringLiteral("/stack"));
    std::optional<QVariant> answer;
    // push yields a coroutine task that ends with the value the page is popped with. After
    // processing events, answer is still empty because the page is still open.
    auto pushed = [](AppRouter *r, std::optional<QVariant> *out) -> QCoro::Task<void> {
        *out = co_await r->push(QStringLiteral("/learn"));
    }(&router, &answer);
    test::processEvents();
    EXPECT_FALSE(answer);
    EXPECT_EQ(router.location(), "/learn");
    EXPECT_TRUE(router.pop(QStringLiteral("done")));
    ASSERT_TRUE(test::processUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->toString(), "done");
    EXPECT_EQ(router.location(), "/stack");
    // pop returns false on a branch root and leaves it in place.
    EXPECT_FALSE(router.pop()) << "the branch root stays";
}

// A screen's back and its location change reach the router that the shell installed: the one
// whose stacks the shell shows and whose pushes the screens' models await.
TEST(Router, ScreensIntentsReachTheInstalledRouter)
{
    ProviderContainer c({appRouterOverride(), launchGateProvider.overrideWithValue(LaunchGate::open)});
    const AppRouterPtr router = c.read(appRouterProvider);
    ASSERT_TRUE(router);
    // routerProvider hands out the same router the app router provider built, so intents and
    // awaited pushes act on the stacks the shell shows.
    EXPECT_EQ(c.read(routerProvider), router);
    NavigationIntent navigation(nullptr, &c);
    navigation.go(QStringLiteral("/stack"));
    EXPECT_EQ(router->location(), "/stack");
    EXPECT_FALSE(navigation.canGoBack());

    std::optional<QVariant> answer;
    auto opener = [](Router *r, std::optional<QVariant> *out) -> QCoro::Task<void> {
        // push opens the page at once, so canGoBack turns true before the awaited result arrives.
        auto pushing = r->push(QStringLiteral("/objective"));
        *out = co_await std::move(pushing);
    }(c.read(routerProvider).get(), &answer);
    EXPECT_TRUE(navigation.canGoBack());
    EXPECT_TRUE(navigation.back(true));
    ASSERT_TRUE(test::processUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QVariant(true)) << "the page's opener gets what it was closed with";
    EXPECT_EQ(router->location(), "/stack");
    EXPECT_FALSE(navigation.back()) << "the branch root stays";
}

// A container without navigation goes nowhere, and an opener that awaits a page is not left
// waiting.
TEST(Router, WithoutNavigationNothingMovesAndNothingWaits)
{
    // An empty container has no app router, but routerProvider still gives a router that ignores
    // every move. Its location stays empty, pushPage returns a handle that is already set, and
    // push resolves to an invalid value instead of waiting.
    ProviderContainer c;
    EXPECT_FALSE(c.read(appRouterProvider));
    const RouterPtr router = c.read(routerProvider);
    ASSERT_TRUE(router);
    router->go(QStringLiteral("/stack"));
    EXPECT_EQ(router->location(), QString());
    EXPECT_TRUE(router->pushPage(QStringLiteral("/learn"))->isSet());
    EXPECT_FALSE(test::await(router->push(QStringLiteral("/learn"))).isValid());
    NavigationIntent navigation(nullptr, &c);
    EXPECT_FALSE(navigation.canGoBack());
    EXPECT_FALSE(navigation.back());
}

TEST(Router, BranchesKeepTheirPages)
{
    auto router = openRouter();
    // Each branch keeps its own stack. A first visit to branch 3 shows its root, and returning to
    // branch 2 shows the category page again.
    router.go(QStringLiteral("/explore/cat/3"));
    router.switchBranch(3);
    EXPECT_EQ(router.location(), "/progress");
    router.switchBranch(2);
    EXPECT_EQ(router.location(), "/explore/cat/3");
    router.switchBranch(2);
    EXPECT_EQ(router.location(), "/explore/cat/3") << "re-selecting a tab keeps its page";
    router.switchBranch(4);
    EXPECT_EQ(router.location(), "/settings");
}

TEST(Router, UnknownLocationsGoToTheNotFoundPage)
{
    auto router = openRouter();
    // Both go and pushPage show NotFound for a location the table does not match, and the NotFound
    // page pops like any other.
    router.go(QStringLiteral("/card/abc/edit"));
    ASSERT_NE(router.topPage(), nullptr);
    EXPECT_EQ(router.topPage()->screen, "NotFound");
    router.go(QStringLiteral("/"));
    router.pushPage(QStringLiteral("/zzz"));
    EXPECT_EQ(router.topPage()->screen, "NotFound");
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), "/");
}

namespace {
// Records each name passed to logScreenView, in call order.
class ScreenViews : public Analytics {
public:
    void logScreenView(const QString &name) override { screens.append(name); }
    QStringList screens;
};
} // namespace

TEST(Router, ScreenViewsNameThePageShown)
{
    auto views = std::make_shared<ScreenViews>();
    ProviderContainer container({analyticsProvider.overrideWithValue(AnalyticsPtr(views))});
    // The container is made current before the router is built and cleared at the end, so the
    // router can reach the recording analytics.
    ProviderScope::setCurrent(&container);
    auto router = openRouter(); // "/"
    router.pushPage(QStringLiteral("/learn?mode=review"));
    router.pop();
    router.switchBranch(2);   // first visit: its root page
    router.pushPage(QStringLiteral("/explore/card/7"));
    router.switchBranch(0);   // shown again: no view
    router.switchBranch(2);
    router.pop();
    // Views are logged by path without the query, once for each page newly shown. Re-showing a
    // branch through switchBranch logs nothing, while a pop logs the page it uncovers.
    EXPECT_EQ(views->screens, (QStringList{"/", "/learn", "/", "/explore", "/explore/card/7", "/explore"}));
    ProviderScope::setCurrent(nullptr);
}
