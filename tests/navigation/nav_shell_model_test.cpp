/*
 * Tests the navigation shell model against a provider container in which the learning counters,
 * the review quota, the home state and the hands-free controller are replaced by fixed values.
 * Shell builds the container with the router override first, marks privacy and onboarding done,
 * goes to the root and then makes the model. The tests cover the layout chosen for a window size,
 * the review badge and tab label, and how tab selection routes and asks before leaving hands-free
 * playback. They also cover the home tutorial and its notices, and how NavEntriesModel reports
 * changes one row at a time.
 */
#include "features/hands_free_screens/hands_free_controller.h"
#include "features/legacy_import/legacy_import_keys.h"
#include "features/home_screens/home_providers.h"
#include "features/home_screens/home_state.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/professional_course_notice.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/telemetry/prototype_flags.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"
#include "navigation/learning_inputs.h"
#include "navigation/nav_shell_model.h"
#include "features/product/current_course.h"
#include "features/localization/app_locale.h"
#include "features/web_platforms/web_platforms.h"
#include "support/qt_test_helpers.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Completes at once with the given due count as the second field of LearningCounts.
QCoro::Task<LearningCounts> countsOf(int due)
{
    co_return LearningCounts{0, due};
}

QCoro::Task<int> capOf(int cap)
{
    co_return cap;
}

// Reads the shared state each time the provider builds, so a test can change *home and invalidate
// the provider to show a new state.
QCoro::Task<HomeState> homeOf(std::shared_ptr<HomeState> home)
{
    co_return *home;
}

// The next-step home shows `home`; the test changes it and invalidates the provider.
std::vector<Override> withHome(std::vector<Override> o, std::shared_ptr<HomeState> home)
{
    o.push_back(homeStateProvider.overrideWith([home](Ref) { return homeOf(home); }));
    return o;
}

// A review quota whose build reports the same fixed used flag every time.
class FixedQuota : public ReviewQuotaUsed {
public:
    explicit FixedQuota(bool used)
        : _used(used)
    {
    }
    bool build() override { return _used; }

private:
    bool _used;
};

// The learning counters as given (absent: still loading).
std::vector<Override> learning(std::optional<int> due, std::optional<int> cap, bool quotaUsed)
{
    std::vector<Override> o;
    if (due)
        o.push_back(learningCountsProvider.overrideWith([d = *due](Ref) { return countsOf(d); }));
    else
        o.push_back(learningCountsProvider.overrideWith([](Ref) -> QCoro::Task<LearningCounts> {
            // Sleeping an hour means this task never completes within a test, so the counts stay
            // loading.
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return LearningCounts{};
        }));
    // Without a cap, the cap provider keeps its usual definition.
    if (cap)
        o.push_back(reviewSessionCapProvider.overrideWith([c = *cap](Ref) { return capOf(c); }));
    o.push_back(reviewQuotaUsedProvider.overrideWith([quotaUsed] { return std::make_unique<FixedQuota>(quotaUsed); }));
    // The parameter store is backed by a MemoryKeychain, so each Shell starts with its own empty
    // store.
    o.push_back(globalParamStoreProvider.overrideWithValue(
        std::make_shared<GlobalParamStore>(std::make_shared<MemoryKeychain>())));
    return o;
}

std::vector<Override> withNavigation(std::vector<Override> o)
{
    // Puts the router override ahead of the given overrides.
    o.insert(o.begin(), appRouterOverride());
    return o;
}

struct Shell {
    ProviderContainer c;
    std::unique_ptr<NavShellModel> model;
    // By default 0 reviews are due, the cap is 50 and the quota is unused.
    explicit Shell(std::vector<Override> overrides = learning(0, 50, false))
        : c(withNavigation(std::move(overrides)))
    {
        c.readNotifier(privacyProvider).set(PrivacyChoice{});
        c.readNotifier(onboardingDoneProvider).set(true);
        c.read(appRouterProvider)->go(QStringLiteral("/"));
        // The model is made last, once privacy and onboarding are set and the router stands at the
        // root.
        model = std::make_unique<NavShellModel>(nullptr, &c);
    }
    void settle() { test::processEvents(); }
    // Row 1 of the tabs is the learn/review tab whose label key the tests check.
    QString tabLabel() const { return model->tabs().at(1).labelKey; }
};

} // namespace

TEST(NavShell, LayoutByWindowSize)
{
    // 800 by 450 and 699 by 900 both give the bar, 800 by 600 the rail, and 1100 by 700 the
    // extended rail.
    EXPECT_EQ(NavShellModel::layoutFor(800, 450), NavShellModel::Bar);
    EXPECT_EQ(NavShellModel::layoutFor(699, 900), NavShellModel::Bar);
    EXPECT_EQ(NavShellModel::layoutFor(800, 600), NavShellModel::Rail);
    EXPECT_EQ(NavShellModel::layoutFor(1100, 700), NavShellModel::ExtendedRail);
}

TEST(NavShell, BadgeAndReviewModeTable)
{
    struct Case {
        std::optional<int> due, cap;
        bool quota;
        bool review;
        const char *badge;
    };
    // The badge shows the due count up to the cap and the cap with a plus beyond it: 120 due with
    // a cap of 50 gives 50+. With nothing due, the quota used or the counts still loading, review
    // mode is off and the badge is a plain +.
    const Case cases[] = {
        {3, 50, false, true, "3"},   {120, 50, false, true, "50+"}, {50, 50, false, true, "50"},
        {0, 50, false, false, "+"},  {3, 50, true, false, "+"},     {std::nullopt, std::nullopt, false, false, "+"},
    };
    for (const auto &k : cases) {
        Shell shell(learning(k.due, k.cap, k.quota));
        shell.settle();
        EXPECT_EQ(shell.model->reviewMode(), k.review) << k.badge;
        EXPECT_EQ(shell.model->badge(), QString::fromLatin1(k.badge));
        // The tab's label key follows review mode.
        EXPECT_EQ(shell.tabLabel(), k.review ? "menuReview" : "learn");
    }
}

TEST(NavShell, PrototypeHomeStateDecides)
{
    auto home = std::make_shared<HomeState>(HomeAllDone{});
    Shell shell(withHome(learning(3, 50, false), home));
    // With the next-step prototype on, the home state decides rather than the counters: all done
    // turns review mode off and removes the badge even with 3 due.
    shell.c.readNotifier(homeNextStepPrototypeProvider).setData(true);
    shell.settle();
    EXPECT_FALSE(shell.model->reviewMode());
    EXPECT_FALSE(shell.model->hasBadge());
    *home = HomeBacklog{12, 130, 4};
    shell.c.invalidate(homeStateProvider);
    test::processEvents();
    EXPECT_TRUE(shell.model->reviewMode());
    EXPECT_EQ(shell.model->badge(), "12");
}

TEST(NavShell, ReviewTabStartsAReviewWhenReviewsWait)
{
    {
        Shell shell(learning(3, 50, false));
        auto router = shell.c.read(appRouterProvider);
        shell.settle();
        shell.model->selectTab(1);
        // With reviews due, tab 1 opens /learn in review mode without switching branch.
        ASSERT_TRUE(test::processUntil([&] { return router->path() == "/learn"; }));
        EXPECT_EQ(router->location(), "/learn?mode=review");
        EXPECT_EQ(router->currentBranch(), 0) << "the branch does not change";
    }
    Shell shell(learning(0, 50, false));
    auto router = shell.c.read(appRouterProvider);
    shell.settle();
    shell.model->selectTab(1);
    // With none due, the same tab leads to /stack instead.
    ASSERT_TRUE(test::processUntil([&] { return router->path() == "/stack"; }));
}

TEST(NavShell, WideEntriesSelection)
{
    Shell shell;
    auto router = shell.c.read(appRouterProvider);
    auto selected = [&] {
        QStringList ids;
        for (const auto &e : shell.model->wideEntries())
            if (e.selected)
                ids << e.id;
        return ids;
    };
    // Deeper paths select the entry of their first segment, while /settings itself selects none.
    router->go(QStringLiteral("/settings/account"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"settings"});
    router->go(QStringLiteral("/dialogs/4/steps/audio"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"dialogs"});
    router->go(QStringLiteral("/explore/cat/2"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"explore"});
    router->go(QStringLiteral("/settings"));
    test::processEvents();
    EXPECT_TRUE(selected().isEmpty());
    // Leaving the hub on a wide window returns to branch 0.
    shell.model->leaveHubOnWide();
    EXPECT_EQ(router->currentBranch(), 0);
}

// A hands-free controller in the middle of a run, without a course or sounds.
class RunningHandsFree : public HandsFreeController {
public:
    HandsFreeState build() override { return {}; }
    // Marks the state as playing in the question phase without loading a course.
    void play()
    {
        HandsFreeState s = state();
        s.playing = true;
        s.phase = HandsFreePhase::question;
        setState(s);
    }
};

TEST(NavShell, LeavingHandsFreePlaybackAsksFirst)
{
    auto overrides = learning(0, 50, false);
    overrides.push_back(handsFreeControllerProvider.overrideWith([] { return std::make_unique<RunningHandsFree>(); }));
    Shell shell(std::move(overrides));
    // The screen keeps the controller while it is shown.
    auto shown = shell.c.listen(handsFreeControllerProvider, [](const HandsFreeState &) {});
    auto router = shell.c.read(appRouterProvider);
    router->go(QStringLiteral("/hands-free"));
    // Starts playback through the controller the provider holds, so the shell sees a running run.
    static_cast<RunningHandsFree &>(shell.c.readNotifier(handsFreeControllerProvider)).play();
    QStringList asked;
    QObject::connect(shell.model.get(), &NavShellModel::confirmLeaveRequested, shell.model.get(),
                     [&asked](const QString &title) { asked << title; });

    struct Answer {
        const char *label;
        QVariant value;
    };
    // A no and a dismissed dialog, which answers with a null value, both keep the location and the
    // playback.
    for (const auto &answer : {Answer{"no", false}, Answer{"dismissed", QVariant()}}) {
        shell.model->selectTab(2);
        ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); })) << answer.label;
        asked.clear();
        shell.model->answerLeave(answer.value);
        test::processEvents();
        EXPECT_EQ(router->location(), "/hands-free") << answer.label;
        EXPECT_TRUE(shell.c.read(handsFreeControllerProvider).playing) << answer.label;
    }

    shell.model->selectTab(2);
    ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); }));
    asked.clear();
    // Only a yes leaves: playback stops, the controller returns to its settings phase, and the
    // shell goes to the tab's /explore.
    shell.model->answerLeave(true);
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/explore"; }));
    EXPECT_FALSE(shell.c.read(handsFreeControllerProvider).playing);
    EXPECT_EQ(shell.c.read(handsFreeControllerProvider).phase, HandsFreePhase::settings);

    // Without a playback the shell leaves at once.
    router->go(QStringLiteral("/hands-free"));
    // With playback stopped, tab 3 navigates at once and no confirmation is requested.
    shell.model->selectTab(3);
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/progress"; }));
    EXPECT_TRUE(asked.isEmpty());
}

TEST(NavShell, HomeTutorialArmsOncePerArrivalOnHome)
{
    Shell shell;
    auto router = shell.c.read(appRouterProvider);
    auto completer = shell.c.read(homeStartupMessagesShownProvider);
    // The previous application taught a course that this one does not: each arrival on the
    // home checks for its notice, shown once per device.
    const auto store = shell.c.read(globalParamStoreProvider);
    // Stores a previous application version whose course this application does not teach, so
    // arriving home must request a notice.
    test::await(LegacyImportKeys(*store).setCordovaAppVersion(QStringLiteral("en-ketra-lite")));
    QStringList notices;
    // Answers each notice at once, as a user accepting it would.
    QObject::connect(shell.model.get(), &NavShellModel::noticeRequested, shell.model.get(), [&](const QString &title) {
        notices << title;
        shell.model->answerNotice(true);
    });
    // The shell already stands at /, so the tutorial is scheduled from the start.
    EXPECT_TRUE(shell.model->homeTutorialScheduled());
    ASSERT_TRUE(test::processUntil([&] { return completer->isSet(); })) << "the start-up messages are marked shown";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(QStringLiteral("Quendrel KETRA"))) << notices.front().toStdString();
    // Answering the notice records in-place-update as seen for this device.
    EXPECT_TRUE(test::await(deviceNoticeSeen(store)(QStringLiteral("in-place-update"))));

    router->pushPage(QStringLiteral("/learn"));
    EXPECT_TRUE(shell.model->homeTutorialScheduled()) << "the shell's location is still /";
    // Switching to branch 2 leaves the home, and the tutorial is no longer scheduled.
    router->switchBranch(2);
    EXPECT_FALSE(shell.model->homeTutorialScheduled());
    // Forgotten notices show again on the next arrival: the check ran again.
    test::await(store->write(QStringLiteral("specialized_notice_seen"), QString()));
    router->switchBranch(0);
    EXPECT_TRUE(shell.model->homeTutorialScheduled());
    ASSERT_TRUE(test::processUntil([&] { return notices.size() == 2; }));
}

// The bar and the rail are updated row by row: a new badge changes the review row only, so the
// delegates (and the icon the home tutorial points at) survive it.
TEST(NavShell, BadgeChangeUpdatesOnlyTheReviewRow)
{
    auto home = std::make_shared<HomeState>(HomeBacklog{12, 130, 4});
    Shell shell(withHome(learning(3, 50, false), home));
    shell.c.readNotifier(homeNextStepPrototypeProvider).setData(false);
    shell.settle();
    // The tab model and the wide-entry model are each checked in the same way.
    for (QAbstractItemModel *list : {static_cast<QAbstractItemModel *>(shell.model->tabModel()),
                                     static_cast<QAbstractItemModel *>(shell.model->wideEntryModel())}) {
        QSignalSpy resets(list, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
        const int rows = list->rowCount();
        // Turning the prototype on changes the badge from the counters' 3 to the home state's 12.
        shell.c.readNotifier(homeNextStepPrototypeProvider).setData(true);
        test::processEvents();
        EXPECT_EQ(list->data(list->index(1, 0), NavEntriesModel::BadgeRole).toString(), "12");
        // No reset, insert or remove may happen, and every dataChanged must span row 1 alone, so
        // the delegates of the other rows are kept.
        EXPECT_EQ(resets.size() + inserted.size() + removed.size(), 0);
        EXPECT_EQ(list->rowCount(), rows);
        ASSERT_FALSE(changed.isEmpty());
        for (const auto &signal : changed) {
            EXPECT_EQ(signal.at(0).toModelIndex().row(), 1);
            EXPECT_EQ(signal.at(1).toModelIndex().row(), 1);
        }
        // Turning the prototype off again restores the starting badge for the next model.
        shell.c.readNotifier(homeNextStepPrototypeProvider).setData(false);
        test::processEvents();
    }
}

// Rows of ids that stay keep their place; others come and go one by one.
TEST(NavEntriesModel, FollowsTheEntriesRowByRow)
{
    // Builds one entry per character of ids, with a badge only when badge is non-empty.
    auto entries = [](const QString &ids, const QString &badge = QString()) {
        std::vector<NavEntry> out;
        for (const QChar id : ids)
            out.push_back(NavEntry{id, QStringLiteral("key"), QString(), QString(), !badge.isEmpty(), badge, false});
        return out;
    };
    struct Case {
        const char *from, *to;
        int inserted, removed; // rows
    };
    // Counts are rows, not signals. abcd to xayd keeps a and d in place, removes b and c and
    // inserts x and y. abc to cba keeps one letter and takes the other two out and back in, so two
    // rows are removed and two inserted.
    const Case cases[] = {
        {"", "abcd", 4, 0}, {"abcd", "abcd", 0, 0}, {"abcd", "abxcd", 1, 0}, {"abcd", "acd", 0, 1},
        {"abcd", "ab", 0, 2}, {"abcd", "xayd", 2, 2}, {"abcd", "", 0, 4}, {"abc", "cba", 2, 2},
    };
    for (const auto &k : cases) {
        NavEntriesModel model;
        // The tester checks the model's consistency during every change and reports breaches as
        // warnings.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setEntries(entries(QString::fromLatin1(k.from)));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setEntries(entries(QString::fromLatin1(k.to)));
        QString ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids += model.data(model.index(row), NavEntriesModel::EntryIdRole).toString();
        EXPECT_EQ(ids, QString::fromLatin1(k.to)) << k.from << " -> " << k.to;
        // Sums last minus first plus one over the signals, so a single signal for rows 1 to 2
        // counts 2.
        auto rows = [](const QSignalSpy &spy) {
            int n = 0;
            for (const auto &signal : spy)
                n += signal.at(2).toInt() - signal.at(1).toInt() + 1;
            return n;
        };
        EXPECT_EQ(rows(inserted), k.inserted) << k.from << " -> " << k.to;
        EXPECT_EQ(rows(removed), k.removed) << k.from << " -> " << k.to;
        // Entries whose ids stay and whose fields are equal raise no dataChanged.
        EXPECT_TRUE(changed.isEmpty()) << k.from << " -> " << k.to;
    }
    NavEntriesModel model;
    model.setEntries(entries(QStringLiteral("abc")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto badged = entries(QStringLiteral("abc"));
    badged[1].badge = QStringLiteral("3");
    // Changing only the badge of entry b raises exactly one dataChanged, on row 1.
    model.setEntries(badged);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].at(0).toModelIndex().row(), 1);
}

// The academy's "lang=" part is only for the interface languages the academy offers.
TEST(NavShell, AcademyEntryAddsTheLanguagesTheAcademyTakes)
{
    struct Case {
        const char *ui, *target, *query;
    };
    // pt_BR sends lang=pt, pl and ja send no lang, and an empty target leaves out target_lang.
    const Case cases[] = {
        {"fr", "es", "?lang=fr&target_lang=es"}, {"pl", "es", "?target_lang=es"}, {"pl", "", ""},
        {"pt_BR", "", "?lang=pt"},               {"de", "en", "?lang=de&target_lang=en"}, {"ja", "fr", "?target_lang=fr"},
        {"en", "it", "?lang=en&target_lang=it"},
    };
    for (const auto &k : cases) {
        Shell shell;
        shell.c.readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(k.ui)));
        shell.c.readNotifier(targetLanguageProvider).set(QString::fromLatin1(k.target));
        auto router = shell.c.read(appRouterProvider);
        // Activating the academy entry must push AcademyPageScreen with an address argument.
        shell.model->activateEntry(QStringLiteral("academy"));
        ASSERT_TRUE(test::processUntil([&] { return router->topPage() && router->topPage()->screen == QLatin1String("AcademyPageScreen"); }))
            << k.ui;
        EXPECT_EQ(router->topPage()->args.value(QStringLiteral("address")).toString(),
                  QStringLiteral("https://academy.quendrel.app/") + QString::fromLatin1(k.query))
            << k.ui << " " << k.target;
        router->pop();
    }
}
