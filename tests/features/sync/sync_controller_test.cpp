/*
 * Drives the synchronisation controller end to end against a local sync server. Each
 * SyncControllerTest builds a provider container where the course database, settings store,
 * config, connectivity, analytics, sync runner and content cache are test doubles. It then runs
 * sign-ins, account switches, failures, background and resume runs and exclusive actions, and
 * checks the rows, keychain items, saved account and controller state left behind. A fake clock
 * and fake timers are installed before the container is built and cleared after it is released, so
 * time moves only when a test advances it. Free tests cover the account-email and previous-account
 * rules, the date text, the first-synchronisation readings and the reconnect watcher alone.
 */
#include "core/analytics/analytics.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/languages/language_providers.h"
#include "features/localization/app_locale.h"
#include "features/account/account_session.h"
#include "features/sync/reconnect_sync.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_runner.h"
#include "l10n/app_localizations.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using SyncCtlJson = nlohmann::ordered_json;

namespace {

// SetUp registers the first two addresses on the server with one shared password. The third is
// never registered and only plays the account a device held before a switch.
const QString syncCtlEmail = QStringLiteral("ana@example.com");
const QString syncCtlPassword = QStringLiteral("s3cret");
const QString syncCtlOther = QStringLiteral("ben@example.com");
const QString syncCtlOld = QStringLiteral("old@example.com");
// Friday 5 January 2024, noon UTC.
constexpr qint64 syncCtlNowMs = 1704456000000;

// Analytics double that keeps every user id the controller identifies. Tests use it to check that
// a success identifies the learner by the server's account id, and does so once.
class SyncCtlIdentities final : public Analytics {
public:
    void identifyUser(const QString &userId) override { ids << userId; }
    QStringList ids;
};

// Content of three cards in `learned`, translated into `translation`, for interface switches.
QString syncCtlContent(const QString &learned, const QString &translation)
{
    // Three cards, each with a word in `learned` and one in `translation`, all in category c1.
    // That category's name exists only in the translation language. The result is compact JSON, as
    // a download body would be.
    QJsonArray cards;
    for (int i = 1; i <= 3; ++i)
        cards.append(QJsonObject{{"id", i}, {learned, "w" + QString::number(i)}, {translation, "t" + QString::number(i)}, {"category", "c1"}});
    const QJsonObject doc{{"categories", QJsonArray{QJsonObject{{"id", "c1"}, {"name_" + translation, "Mots"}}}}, {"cards", cards}};
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

// Lets a sign-in start detached and be watched later. The result and the done flag go through
// pointers the test owns, so those must outlive the coroutine; the tests keep them on their stack
// and wait for `done`.
QCoro::Task<void> syncCtlConnect(SyncController *controller, QString email, QString password, bool *result, bool *done)
{
    *result = co_await controller->connectAndRestore(std::move(email), std::move(password));
    *done = true;
}

class SyncControllerTest : public ::testing::Test {
protected:
    // The server must listen before its URL is copied into config. makeContainer hands config to
    // the container, so the address has to be there first. A test that changes config later must
    // rebuild the container, as the server-down case does.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.addAccount(syncCtlEmail, syncCtlPassword, QStringLiteral("u-17"));
        server.addAccount(syncCtlOther, syncCtlPassword, QStringLiteral("u-18"));
        Clock::setInstance(clock);
        Timers::setInstance(timers);
        Keychain::setApplication(keychain);
        // Strips the path, leaving scheme, host and port as the base address the controller adds
        // its own paths to.
        config.syncServerUrl = server.url().adjusted(QUrl::RemovePath).toString();
        makeContainer();
    }
    void TearDown() override
    {
        // The container goes first, while the clock, timers and keychain it was built over are
        // still installed; only then are the global instances cleared.
        c.reset();
        Keychain::setApplication(nullptr);
        Timers::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }

    void makeContainer()
    {
        // Each override swaps a real provider for a double. The database holder wraps the
        // fixture's course database, so the test reads the very rows the controller wrote.
        std::vector<Override> overrides;
        overrides.push_back(databaseHolderProvider.overrideWith([db = course.db] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(globalParamStoreProvider.overrideWithValue(store));
        overrides.push_back(appConfigProvider.overrideWithValue(config));
        overrides.push_back(connectivityProvider.overrideWithValue(network));
        overrides.push_back(analyticsProvider.overrideWithValue(AnalyticsPtr(identities)));
        // The lambdas capture copies of the shared pointers, not the fixture. The runner records
        // each run's timeout into runLimits, then calls the real runner, so only the limit is
        // observed and behaviour is unchanged.
        auto limits = runLimits;
        overrides.push_back(syncRunnerProvider.overrideWithValue(
            SyncRunner([limits](ProviderContainer &container, AppDatabasePtr db, SyncRunOptions options) {
                limits->push_back(options.timeoutMs);
                return runSyncOnThisPlatform(container, std::move(db), std::move(options));
            })));
        auto downloads = contentDownloads;
        overrides.push_back(languageContentCacheProvider.overrideWithValue(std::make_shared<LanguageContentCache>(
            [downloads](QUrl url, DownloadProgress, qint64) -> QCoro::Task<QString> {
                *downloads << url.fileName();
                // The translation language is the third underscore-separated field of the
                // downloaded file's name. For a name "p_en_fr" that is "fr", and the content is
                // built for English cards translated into it.
                const QString translation = url.fileName().section(QLatin1Char('_'), 2, 2);
                co_return syncCtlContent(QStringLiteral("en"), translation);
            },
            [dir = supportDir.path()] { return dir; })));
        // Rebuilding replaces every provider. Each new container starts with a French interface
        // for an English course, which is why error texts in later tests come out in French.
        c = std::make_unique<ProviderContainer>(std::move(overrides));
        c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        c->readNotifier(courseProvider).set(Course(QStringLiteral("en")));
    }

    SyncController &controller() { return c->readNotifier(syncControllerProvider); }
    const SyncControllerState &state() { return c->read(syncControllerProvider); }
    // Blocks on the sign-in coroutine and returns its answer. The optional method is passed
    // through unchanged, and no method means an e-mail sign-in.
    bool connect(const QString &email, const QString &password = syncCtlPassword, std::optional<QString> method = std::nullopt)
    {
        return test::await(controller().connectAndRestore(email, password, std::move(method)));
    }
    // A device that already synchronised `email` (the first, full exchange is done).
    void signedInAs(const QString &email)
    {
        // Prints the server's problems if the sign-in fails. Clearing runLimits afterwards leaves
        // only the runs of the test itself to check.
        ASSERT_TRUE(connect(email)) << server.problems().join('\n').toStdString();
        runLimits->clear();
    }
    // Leaves what a past sign-in would have stored: the address in the settings store and the
    // password straight in the memory keychain under "userPassword".
    void saveCredentials(const QString &email, const QString &password)
    {
        test::await(store->setAccountEmail(email));
        keychain->items[QStringLiteral("userPassword")] = password;
    }
    std::optional<QString> variable(const QString &name)
    {
        // Reads the course's `variable` table by name and gives nullopt when no row exists.
        const auto rows = course.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
    std::optional<QString> traceRow()
    {
        // The change-of-account record the controller keeps in `user_variable`, as opposed to what
        // an exchange sent.
        const auto rows = course.select(QStringLiteral("SELECT value FROM user_variable WHERE name = 'changeEmailProcedure'"));
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
    // The change-of-account trace that an exchange carried, if any.
    static std::optional<QString> traceSent(const SyncCtlJson &request)
    {
        // A request without a `user_variable` list falls back to an empty array, so it reads as
        // carrying no trace rather than failing.
        for (const auto &row : request["data"].value("user_variable", SyncCtlJson::array())) {
            if (row.value("name", "") == "changeEmailProcedure")
                return QString::fromStdString(row.value("value", ""));
        }
        return std::nullopt;
    }
    // Counts every request the server has seen in this test, across rebuilt containers. Tests
    // compare differences from a saved count.
    size_t exchanges() const { return server.exchanges().size(); }

    test::LocalSyncServer server;
    test::CourseDb course;
    QTemporaryDir supportDir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(syncCtlNowMs);
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>(clock);
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    std::shared_ptr<SyncCtlIdentities> identities = std::make_shared<SyncCtlIdentities>();
    std::shared_ptr<ConnectivitySource> network = std::make_shared<ConnectivitySource>();
    // Shared with the container's lambdas: the runner appends each run's timeout, and the content
    // cache appends each downloaded file name.
    std::shared_ptr<std::vector<qint64>> runLimits = std::make_shared<std::vector<qint64>>();
    std::shared_ptr<QStringList> contentDownloads = std::make_shared<QStringList>();
    AppConfig config;
    std::unique_ptr<ProviderContainer> c;
};

} // namespace

TEST(SyncControllerRules, AccountEmailPreviousAccountAndDateText)
{
    // With no sign-in method, or the "email" method, the address is trimmed and lowercased. Other
    // methods keep the identifier exactly as given, spaces and capitals included.
    EXPECT_EQ(accountEmailFor(QStringLiteral("  Ana@Example.COM "), std::nullopt), syncCtlEmail);
    EXPECT_EQ(accountEmailFor(QStringLiteral(" Ana@Example.COM"), QStringLiteral("email")), syncCtlEmail);
    EXPECT_EQ(accountEmailFor(QStringLiteral(" 001.Abc.X "), QStringLiteral("apple")), QStringLiteral(" 001.Abc.X "));
    EXPECT_EQ(accountEmailFor(QStringLiteral("Fb-Id"), QStringLiteral("fb")), QStringLiteral("Fb-Id"));

    struct Case {
        const char *name;
        std::optional<QString> account;
        std::optional<QString> variable;
        std::optional<QString> previous;
    };
    // The device's own account wins, and matches the new address regardless of case. The
    // database's address is used only when the device has none, and any difference, even of case
    // alone, makes it the previous account.
    const Case cases[] = {
        {"fresh device", std::nullopt, std::nullopt, std::nullopt},
        {"same account, other case", QStringLiteral("ANA@example.com"), syncCtlEmail, std::nullopt},
        {"device account differs", syncCtlOld, syncCtlEmail, syncCtlOld},
        {"database e-mail differs", std::nullopt, syncCtlOld, syncCtlOld},
        {"database e-mail differs only in case", std::nullopt, QStringLiteral("Ana@example.com"), QStringLiteral("Ana@example.com")},
        {"device account wins over database", syncCtlOld, QStringLiteral("x@example.com"), syncCtlOld},
    };
    for (const Case &k : cases)
        EXPECT_EQ(previousAccount(syncCtlEmail, k.account, k.variable), k.previous) << k.name;

    // Weekday, month abbreviation, two-digit day and year. The time of day is dropped, even one
    // minute before midnight.
    EXPECT_EQ(toJsDateString(QDateTime(QDate(2024, 1, 5), QTime(9, 0))), QStringLiteral("Fri Jan 05 2024"));
    EXPECT_EQ(toJsDateString(QDateTime(QDate(2023, 12, 31), QTime(23, 59))), QStringLiteral("Sun Dec 31 2023"));
    EXPECT_EQ(toJsDateString(QDateTime(QDate(2025, 6, 16), QTime(0, 0))), QStringLiteral("Mon Jun 16 2025"));
}

TEST_F(SyncControllerTest, AFirstSignInThenTheSameAccountAgain)
{
    // Spaces and capitals are removed before sending, as the checks on the request and the summary
    // show.
    ASSERT_TRUE(connect(QStringLiteral("  Ana@Example.COM "))) << server.problems().join('\n').toStdString();
    // A first synchronisation makes two exchanges: the second sends the first run's date, which a new account lacks.
    ASSERT_EQ(exchanges(), 2u);
    EXPECT_EQ(server.exchanges().back().request["info"]["userEmail"], "ana@example.com");
    // A first synchronisation runs under the longer first-or-switch limit. The same account again
    // later runs under kSyncLimitMs.
    EXPECT_EQ(*runLimits, std::vector<qint64>{kSyncFirstOrSwitchLimitMs}) << "a first synchronisation";
    EXPECT_FALSE(traceSent(server.exchanges().back().request)) << "a fresh device is no account switch";

    ASSERT_TRUE(state().summary);
    EXPECT_EQ(state().summary->accountEmail, syncCtlEmail);
    EXPECT_EQ(state().summary->accountId, QStringLiteral("u-17"));
    EXPECT_FALSE(state().isLoading());
    EXPECT_EQ(variable("userEmail"), syncCtlEmail);
    EXPECT_EQ(variable("uid"), QStringLiteral("u-17"));
    // The account id is written both as a `variable` row and as a local parameter of the course.
    EXPECT_EQ(course.localParam("uid"), QStringLiteral("u-17"));
    EXPECT_EQ(keychain->items[QStringLiteral("userPassword")], syncCtlPassword);
    EXPECT_EQ(test::await(store->accountEmail()), syncCtlEmail);
    EXPECT_TRUE(test::await(OnboardingKeys(*store).onboardingDone()));
    EXPECT_EQ(identities->ids, QStringList{"u-17"});
    const AccountState account = test::await(c->readFuture(accountStateProvider));
    EXPECT_EQ(account.email, syncCtlEmail);
    ASSERT_TRUE(account.lastSync);
    // A real date was stored, not a marker; the readings test shows the markers 1 and -1 give no
    // date.
    EXPECT_GT(account.lastSync->toMSecsSinceEpoch(), 1);

    // The same account again: no trace, the short limit.
    ASSERT_TRUE(connect(syncCtlEmail));
    EXPECT_EQ(runLimits->back(), kSyncLimitMs);
    EXPECT_FALSE(traceSent(server.exchanges().back().request));
    EXPECT_FALSE(traceRow());
}

TEST_F(SyncControllerTest, AnotherAccountWritesTheTraceBeforeTheExchangeAndUndoesItOnFailure)
{
    struct Case {
        const char *name;
        bool oldVariable;   // the database still names the old account
        QString password;
        bool ok;
    };
    const Case cases[] = {
        {"switch succeeds", true, syncCtlPassword, true},
        {"switch refused, former e-mail restored", true, QStringLiteral("wrong"), false},
        {"switch refused, no former e-mail", false, QStringLiteral("wrong"), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The container lives across cases, so each case resets the e-mail variable, the trace
        // rows, the device account and the password. This keeps one case's outcome out of the
        // next.
        course.exec(QStringLiteral("DELETE FROM variable WHERE name = 'userEmail'"));
        course.exec(QStringLiteral("DELETE FROM user_variable"));
        if (k.oldVariable)
            course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('userEmail', ?)"), {syncCtlOld});
        test::await(store->setAccountEmail(syncCtlOld));
        keychain->items.erase(QStringLiteral("userPassword"));
        runLimits->clear();
        const size_t before = exchanges();

        EXPECT_EQ(connect(syncCtlOther, k.password), k.ok);

        // An accepted switch also sends the first run's date, which the other account lacks.
        ASSERT_EQ(exchanges(), before + (k.ok ? 2 : 1));
        // Old address, new address and the fake clock's day in toJsDateString form, joined by
        // semicolons.
        const QString trace = syncCtlOld + ";" + syncCtlOther + ";Fri Jan 05 2024";
        // The trace is already in the attempt's first request, so it was written to the database
        // before that exchange went out.
        EXPECT_EQ(traceSent(server.exchanges().at(before).request), trace) << "the exchange itself carries the trace";
        EXPECT_EQ(*runLimits, std::vector<qint64>{kSyncFirstOrSwitchLimitMs});
        if (k.ok) {
            EXPECT_EQ(variable("userEmail"), syncCtlOther);
            EXPECT_EQ(traceRow(), trace);
            EXPECT_EQ(server.rows(syncCtlOther, "user_variable").count("changeEmailProcedure"), 1u);
            EXPECT_EQ(test::await(store->accountEmail()), syncCtlOther);
            EXPECT_EQ(state().summary->accountId, QStringLiteral("u-18"));
        } else {
            // On refusal the e-mail variable goes back to what it was, or stays absent, and the
            // trace row is removed.
            EXPECT_EQ(variable("userEmail"), k.oldVariable ? std::optional<QString>(syncCtlOld) : std::nullopt);
            EXPECT_FALSE(traceRow());
            EXPECT_EQ(state().failureCode(), QStringLiteral("syncKoAuth"));
            EXPECT_FALSE(keychain->items.count(QStringLiteral("userPassword"))) << "no credential kept";
            EXPECT_EQ(test::await(store->accountEmail()), syncCtlOld);
        }
    }
}

// The other account's rows applied by the switch's first exchange, then its follow-up fails (or
// the application dies between them): the device keeps every row, key, variable and account of
// before the attempt, and the next synchronisation goes to the first account with nothing of
// the other.
TEST_F(SyncControllerTest, ASwitchWhoseFollowUpFailsLeavesTheDeviceAsItWas)
{
    signedInAs(syncCtlEmail);
    course.exec(QStringLiteral("INSERT INTO user_card (id, en, fr, category) VALUES (90000001, 'the cat', 'le chat', 'userCat_800')"));
    course.exec(QStringLiteral("INSERT INTO card (id, original, translation, category) VALUES (90000001, 'the cat', 'le chat', 'userCat_800')"));
    ASSERT_TRUE(connect(syncCtlEmail));
    // These rows exist only under the other account on the server, so any of them showing up
    // locally or under the first account means the switch leaked.
    server.putRow(syncCtlOther, QStringLiteral("user_card"),
                  {{"id", 90000005}, {"en", "the dog"}, {"fr", "le chien"}, {"category", "userCat_800"}});
    server.putRow(syncCtlOther, QStringLiteral("variable"), {{"name", "TotalAppTime"}, {"value", "50"}});
    // Snapshot of every local row after the first account's last exchange; each failed switch must
    // leave exactly this.
    const auto before = course.everyRow();
    const auto firstAccount = server.rows(syncCtlEmail, QStringLiteral("user_card"));

    for (const int status : {500, 401}) {
        SCOPED_TRACE(status);
        const size_t start = exchanges();
        // An empty script answers the switch's first exchange normally and applies the other
        // account's rows. The second script makes the follow-up fail with the case's status, once
        // as a server error and once as a refusal.
        server.queue({});
        server.queue({.status = status});
        EXPECT_FALSE(connect(syncCtlOther));
        ASSERT_EQ(exchanges(), start + 2) << "the first exchange applied, the follow-up failed";
        EXPECT_EQ(course.everyRow(), before);
        EXPECT_EQ(test::await(store->accountEmail()), syncCtlEmail);
        EXPECT_EQ(keychain->items[QStringLiteral("userPassword")], syncCtlPassword);
    }

    // "Synchronize now": the first account, which gets nothing of the other.
    test::await(controller().syncWithSavedAccount());
    ASSERT_FALSE(state().hasError());
    EXPECT_EQ(server.exchanges().back().request["info"]["userEmail"], syncCtlEmail.toStdString());
    EXPECT_EQ(server.rows(syncCtlEmail, QStringLiteral("user_card")), firstAccount);
    // Either the other account's variable never reached the first account, or it is there with a
    // value other than the other account's.
    EXPECT_FALSE(server.rows(syncCtlEmail, QStringLiteral("variable")).count(QStringLiteral("TotalAppTime")) &&
                 server.rows(syncCtlEmail, QStringLiteral("variable"))[QStringLiteral("TotalAppTime")]["value"] == "50");
    EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM user_card WHERE en = 'the dog'")).empty());
}

TEST_F(SyncControllerTest, AWrongPasswordOrAServerDownEndsInTheErrorState)
{
    // Takes a port that was free, then closes it, so connecting to it is refused and gives the
    // network failure rather than an authentication one.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();

    struct Case {
        const char *name;
        QString password;
        bool serverDown;
        QString code;
    };
    const Case cases[] = {
        {"wrong password", QStringLiteral("wrong"), false, QStringLiteral("syncKoAuth")},
        {"server down", syncCtlPassword, true, QStringLiteral("network")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.serverDown) {
            config.syncServerUrl = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);
            // The new URL reaches the controller only through a rebuilt container, since config is
            // handed over when the container is made.
            makeContainer();
        }
        EXPECT_FALSE(connect(syncCtlEmail, k.password));
        EXPECT_TRUE(state().hasError());
        EXPECT_EQ(state().failureCode(), k.code);
        // A failed first sign-in stores nothing: no e-mail variable, no password, no saved
        // account.
        EXPECT_FALSE(variable("userEmail"));
        EXPECT_FALSE(keychain->items.count(QStringLiteral("userPassword")));
        EXPECT_FALSE(test::await(store->accountEmail()));
    }
}

TEST_F(SyncControllerTest, ASecondCallWhileOneRunsAnswersFalse)
{
    test::LocalSyncServer::Script held;
    // A held script makes the server keep the first exchange open until release(), so the sign-in
    // stays in its run while the test acts.
    held.hold = true;
    server.queue(held);
    bool first = false, done = false;
    startDetached(syncCtlConnect(&controller(), syncCtlEmail, syncCtlPassword, &first, &done));
    ASSERT_TRUE(test::processUntil([&] { return server.holding(); }));
    EXPECT_TRUE(state().isLoading());

    // A second sign-in is answered false at once. A background run with saved credentials makes no
    // exchange, which the count of one confirms.
    EXPECT_FALSE(connect(syncCtlOther)) << "refused at once";
    saveCredentials(syncCtlEmail, syncCtlPassword);
    test::await(controller().syncInBackground());
    EXPECT_EQ(exchanges(), 1u);
    EXPECT_TRUE(state().isLoading()) << "the running attempt is not disturbed";

    server.release();
    ASSERT_TRUE(test::processUntil([&] { return done; }));
    EXPECT_TRUE(first);
    EXPECT_EQ(state().summary->accountEmail, syncCtlEmail);
}

TEST_F(SyncControllerTest, OnlyOneOfTwoWaitingExclusiveActionsRunsAtATime)
{
    test::LocalSyncServer::Script held;
    held.hold = true;
    server.queue(held);
    bool synced = false, done = false;
    startDetached(syncCtlConnect(&controller(), syncCtlEmail, syncCtlPassword, &synced, &done));
    ASSERT_TRUE(test::processUntil([&] { return server.holding(); }));

    QStringList events;
    OneShot<> gateA, gateB;
    // Each action records its start, waits on its gate, then records its end. `events` is captured
    // by reference and must outlive both detached tasks.
    const auto action = [&events](QString name, OneShot<> gate) {
        return [&events, name, gate]() -> QCoro::Task<void> {
            events << name + " start";
            co_await gate.ready();
            events << name + " end";
        };
    };
    startDetached(controller().runExclusive(action("A", gateA)));
    startDetached(controller().runExclusive(action("B", gateB)));
    test::processEvents();
    EXPECT_TRUE(events.isEmpty()) << "both wait behind the synchronisation";

    server.release();
    ASSERT_TRUE(test::processUntil([&] { return done; }));
    test::processEvents();
    // When the synchronisation ends only A starts. B finds the controller busy again and keeps
    // waiting instead of running beside A.
    EXPECT_EQ(events.join(", "), "A start") << "the second waiter checks again and keeps waiting";
    EXPECT_TRUE(state().isLoading());
    // While an exclusive action runs the state shows loading, and a sign-in is refused.
    EXPECT_FALSE(connect(syncCtlEmail)) << "a synchronisation is refused while an action runs";

    gateA.set();
    test::processEvents();
    EXPECT_EQ(events.join(", "), "A start, A end, B start");
    gateB.set();
    test::processEvents();
    EXPECT_EQ(events.size(), 4);
    // Once both actions end the state is back to plain data with nothing in it.
    EXPECT_EQ(state(), SyncControllerState::data());
}

TEST_F(SyncControllerTest, SuccessReactionsSeeEachSuccessAndNotTheExclusiveEnd)
{
    auto seen = std::make_shared<QStringList>();
    // Two reactions are registered: one records each summary, the other throws. This shows a
    // throwing reaction is logged under "sync" and neither stops the other nor fails the
    // synchronisation.
    const Provider<int> reactions(QStringLiteral("syncCtlReactions"), [seen](Ref &ref) {
        onSyncSucceeded(ref, [seen](const SyncSummary &s) { *seen << s.accountEmail + "/" + s.accountId.value_or("-"); });
        onSyncSucceeded(ref, [](const SyncSummary &) { throw StateError(QStringLiteral("boom")); });
        return 0;
    });
    // Reading the provider is what registers the reactions, so it must happen before the first
    // sign-in.
    c->read(reactions);
    LogCapture logs;

    ASSERT_TRUE(connect(syncCtlEmail));
    test::processEvents();
    EXPECT_EQ(*seen, QStringList{"ana@example.com/u-17"});
    EXPECT_TRUE(logs.contains("sync", "a post-sync reaction failed"));

    // Exclusive actions, including one that throws, do not trigger reactions. The thrown error
    // reaches the caller, and the state still returns to plain data.
    test::await(controller().runExclusive([]() -> QCoro::Task<void> { co_return; }));
    EXPECT_THROW(test::await(controller().runExclusive([]() -> QCoro::Task<void> { throw StateError(QStringLiteral("sign-out failed")); })),
                 StateError);
    EXPECT_EQ(state(), SyncControllerState::data()) << "data with nothing after a throwing action";
    ASSERT_TRUE(connect(syncCtlEmail));
    test::processEvents();
    EXPECT_EQ(seen->size(), 2) << "one call per success, none for the exclusive actions";
}

TEST_F(SyncControllerTest, AKeyringThatCannotReadThePasswordLeadsToAskingForIt)
{
    saveCredentials(syncCtlEmail, syncCtlPassword);
    // A keyring that does not answer for secrets (its settings come from the device's copy).
    class SilentSecrets final : public Keychain {
    public:
        explicit SilentSecrets(std::shared_ptr<MemoryKeychain> kept)
            : _kept(std::move(kept))
        {
        }
        QCoro::Task<std::optional<QString>> read(QString key) override
        {
            if (isSecretKey(key))
                throw PlatformError(QStringLiteral("timeout"), QStringLiteral("service de secrets sans réponse"));
            return _kept->read(key);
        }
        QCoro::Task<void> write(QString key, QString value) override { return _kept->write(key, value); }
        QCoro::Task<void> remove(QString key) override { return _kept->remove(key); }
        QCoro::Task<std::map<QString, QString>> readAll() override { return _kept->readAll(); }
        QCoro::Task<void> removeAll() override { return _kept->removeAll(); }

    private:
        std::shared_ptr<MemoryKeychain> _kept;
    };
    // Installed after saveCredentials, so credentials exist but the password read fails. The
    // controller must treat that as no saved account and make no exchange.
    Keychain::setApplication(std::make_shared<SilentSecrets>(keychain));

    test::await(controller().syncWithSavedAccount());
    EXPECT_TRUE(isNoSavedAccount(state().error)) << describeError(state().error).text.toStdString();
    test::await(controller().syncInBackground());
    EXPECT_EQ(exchanges(), 0u);
}

// Rows wait to go up while the device knows no password, or the server refuses the saved one:
// the learner is told once a run (the shell shows it), and nothing is said while nothing waits.
TEST_F(SyncControllerTest, RowsWaitingForThePasswordAreToldOnceARun)
{
    signedInAs(syncCtlEmail);
    keychain->items.erase(QStringLiteral("userPassword"));
    // Empties the change log, so the first background run without a password has nothing waiting
    // and says nothing.
    course.exec(QStringLiteral("DELETE FROM new_elem"));
    const auto told = [&] { return c->read(syncWaitNoticesProvider); };
    test::await(controller().syncInBackground());
    EXPECT_EQ(told().count, 0) << "nothing waits";

    // A new variable row is a change waiting to go up. The next run without a password reports one
    // waiting notice, and a further run in the same container adds none.
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('Level', '3')"));
    test::await(controller().syncInBackground());
    EXPECT_EQ(told(), (SyncWaitNotice{1, false}));
    test::await(controller().syncInBackground());
    EXPECT_EQ(told().count, 1) << "once a run";

    // The next run, with a password the server refuses (changed on another device).
    makeContainer();
    keychain->items[QStringLiteral("userPassword")] = QStringLiteral("the old one");
    test::await(controller().syncInBackground());
    EXPECT_EQ(state().failureCode(), sync_codes::koAuth);
    EXPECT_EQ(told(), (SyncWaitNotice{1, true}));
    // Two exchanges from the sign-in plus the refused one. The runs without a password made no
    // exchange at all.
    EXPECT_EQ(exchanges(), size_t(3)) << "the refused one, after the sign-in's two";
}

// Without a Secret Service the password lives in the keychain's memory for the run: each
// exchange after a failed one still sends it (a success used to save it again and hide a read
// that emptied it).
TEST_F(SyncControllerTest, EveryExchangeAfterAFailedOneSendsThePasswordOfTheRun)
{
    QTemporaryDir device;
    // A device keychain whose secret-service check answers false and whose secret keychain is
    // null, keeping its settings in a temporary file. The password then lives only in memory for
    // the run.
    Keychain::setApplication(std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{
        [] { return false; }, [] { return std::shared_ptr<Keychain>(); }, device.filePath(QStringLiteral("device_settings.json"))}));
    makeContainer();
    signedInAs(syncCtlEmail);
    // Only the next exchange gets a 500; later ones are answered normally. A 200 after it proves
    // the password of the run was still sent.
    server.queue({.status = 500});
    const size_t before = exchanges();
    for (int i = 0; i < 3; ++i) {
        test::await(controller().syncInBackground());
        ASSERT_EQ(exchanges(), before + i + 1);
        // The server takes the password of the request's authorization, or answers 401.
        EXPECT_EQ(server.exchanges().back().status, i == 0 ? 500 : 200) << "exchange " << i;
    }
    EXPECT_TRUE(state().summary) << "the last one went through";
}

TEST_F(SyncControllerTest, BackgroundSynchronisationsAndTheResumeThrottle)
{
    // Nothing saved: nothing happens.
    test::await(controller().syncInBackground());
    test::await(controller().syncWithSavedAccount());
    EXPECT_EQ(exchanges(), 0u);
    ASSERT_TRUE(state().hasError());
    // French because makeContainer set a French locale; the English localisation below gives the
    // same case in English.
    EXPECT_EQ(describeError(state().error).text, QStringLiteral("Aucun compte mémorisé"));
    // Said as it is, not as a server that cannot be reached.
    EXPECT_EQ(syncErrorText(state().error, AppLocalizationsEn()), QStringLiteral("No account is remembered on this device. Sign in to synchronize your progress."));

    saveCredentials(syncCtlEmail, syncCtlPassword);
    test::await(controller().syncInBackground());
    // A first synchronisation makes two exchanges: the second sends the first run's date, which a new account lacks.
    EXPECT_EQ(exchanges(), 2u);
    EXPECT_TRUE(state().summary);

    // Resume runs are throttled against the previous synchronisation: 30 s after it nothing
    // happens, 61 s after it one exchange runs.
    clock->advance(30000);
    test::await(controller().syncOnResume());
    EXPECT_EQ(exchanges(), 2u) << "30 s after the previous one";
    clock->advance(31000);
    test::await(controller().syncOnResume());
    EXPECT_EQ(exchanges(), 3u) << "61 s after";

    // A course switch asks for one.
    c->readNotifier(courseSwitchedProvider).publish();
    ASSERT_TRUE(test::processUntil([&] { return exchanges() == 4u && !state().isLoading(); }));

    // A saved password that the server refuses is reported and kept.
    keychain->items[QStringLiteral("userPassword")] = QStringLiteral("changed elsewhere");
    LogCapture logs;
    test::await(controller().syncInBackground());
    EXPECT_EQ(state().failureCode(), QStringLiteral("syncKoAuth"));
    const auto warnings = logs.withTag(QStringLiteral("sync"));
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const LogRecord &r) { return r.message.startsWith(QStringLiteral("saved_password_rejected")); }));
    EXPECT_EQ(keychain->items[QStringLiteral("userPassword")], QStringLiteral("changed elsewhere"));
}

// The application that ends right after its start closes the course database under the start's
// background synchronisation: it ends quietly, not as an uncaught error.
TEST_F(SyncControllerTest, ABackgroundSynchronisationWhoseDatabaseClosedEndsQuietly)
{
    saveCredentials(syncCtlEmail, syncCtlPassword);
    // Closing the database under the run must end it without throwing, without an exchange and
    // without leaving the state loading.
    test::await(course.db->close());
    EXPECT_NO_THROW(test::await(controller().syncInBackground()));
    EXPECT_EQ(exchanges(), 0u);
    EXPECT_FALSE(state().isLoading());
}

TEST_F(SyncControllerTest, AnAccountIdAlreadyKeptStaysAndTheLearnersCardsAppear)
{
    // Registers the address again, and the assertions show the server then answers with this id. A
    // local `uid` variable is already present.
    server.addAccount(syncCtlEmail, syncCtlPassword, QStringLiteral("123"));
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('uid', '77')"));
    server.putRow(syncCtlEmail, "user_card", {{"id", 90000005}, {"en", "lighthouse"}, {"fr", "phare"}});

    ASSERT_TRUE(connect(syncCtlEmail));
    // The local parameter takes the server's id, while the `uid` variable already kept is left as
    // it was.
    EXPECT_EQ(course.localParam("uid"), QStringLiteral("123"));
    EXPECT_EQ(variable("uid"), QStringLiteral("77"));
    EXPECT_EQ(state().summary->accountId, QStringLiteral("123"));
    const auto cards = course.select(QStringLiteral("SELECT original, translation FROM card WHERE id = 90000005"));
    ASSERT_EQ(cards.size(), 1u) << "the learner's card is part of the course";
    EXPECT_EQ(cards.front().textValue(QStringLiteral("original")), QStringLiteral("lighthouse"));
    EXPECT_EQ(cards.front().textValue(QStringLiteral("translation")), QStringLiteral("phare"));
    const auto &rows = state().summary->rowsPerTable;
    ASSERT_FALSE(rows.empty());
    // The summary counts rows per table, and the single server-side `user_card` row appears as
    // one.
    EXPECT_TRUE(std::find(rows.begin(), rows.end(), std::pair<QString, qint64>("user_card", 1)) != rows.end());
}

TEST_F(SyncControllerTest, TheInterfaceLanguageFollowsTheAccount)
{
    // Restored from the account's courses before the exchange.
    server.setUserApps(syncCtlEmail, SyncCtlJson::array({{{"lng", "en"}, {"version", "11.2 (es-en)"}, {"name", "tolva_es_en"}}}));
    ASSERT_TRUE(connect(syncCtlEmail));
    EXPECT_EQ(c->read(appLocaleProvider).name().left(2), QStringLiteral("es"));
    EXPECT_EQ(server.exchanges().back().request["info"]["userLanguage"], "es");
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiForTarget(QStringLiteral("en"))), QStringLiteral("es"));

    // Once remembered for the language, the account's courses are not asked again.
    const int asked = server.userAppsRequests();
    ASSERT_TRUE(connect(syncCtlEmail));
    EXPECT_EQ(server.userAppsRequests(), asked);
}

TEST_F(SyncControllerTest, TheMotherTongueIsInferredFromTheLearnersCards)
{
    // Starts from an English interface. Two of the three cards carry French and one German, and
    // the interface switches to the French the cards mostly show.
    c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en")));
    server.putRow(syncCtlEmail, "user_card", {{"id", 90000001}, {"en", "house"}, {"fr", "maison"}});
    server.putRow(syncCtlEmail, "user_card", {{"id", 90000002}, {"en", "tree"}, {"fr", "arbre"}});
    server.putRow(syncCtlEmail, "user_card", {{"id", 90000003}, {"en", "cat"}, {"de", "Katze"}});

    ASSERT_TRUE(connect(syncCtlEmail));
    EXPECT_EQ(c->read(appLocaleProvider).name().left(2), QStringLiteral("fr"));
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiForTarget(QStringLiteral("en"))), QStringLiteral("fr"));
}

TEST_F(SyncControllerTest, FirstSynchronisationAndLastDateReadings)
{
    struct Case {
        const char *name;
        std::optional<SqlValue> value; // none: no row
        bool first;
        std::optional<qint64> lastMs;
    };
    // No row, null, zero and unreadable text read as a first synchronisation. The markers 1 and -1
    // are not first but give no date, and a numeric text or an integer gives that date in
    // milliseconds.
    const Case cases[] = {
        {"no row", std::nullopt, true, std::nullopt},
        {"null", SqlValue(), true, std::nullopt},
        {"zero", SqlValue(qint64(0)), true, std::nullopt},
        {"full exchange asked", SqlValue(qint64(1)), false, std::nullopt},
        {"full exchange sent", SqlValue(qint64(-1)), false, std::nullopt},
        {"text date", SqlValue(QStringLiteral("1700000000000")), false, 1700000000000},
        {"integer date", SqlValue(qint64(1700000001000)), false, 1700000001000},
        {"unreadable", SqlValue(QStringLiteral("soon")), true, std::nullopt},
    };
    // Without a `sync_info` table the database reads as never synchronised.
    EXPECT_TRUE(test::await(isFirstSynchronisation(course.db))) << "no sync_info table";
    course.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        course.exec(QStringLiteral("DELETE FROM sync_info"));
        if (k.value)
            course.exec(QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (?)"), {*k.value});
        EXPECT_EQ(test::await(isFirstSynchronisation(course.db)), k.first);
        // The account state is cached by its provider, so each case invalidates it to read the row
        // it just wrote.
        c->invalidate(accountStateProvider);
        const AccountState account = test::await(c->readFuture(accountStateProvider));
        EXPECT_EQ(account.lastSync ? std::optional<qint64>(account.lastSync->toMSecsSinceEpoch()) : std::nullopt, k.lastMs);
    }
}

namespace {

// A watcher over scripted functions: counts its synchronisations.
struct SyncCtlReconnectRig {
    std::shared_ptr<ConnectivitySource> source = std::make_shared<ConnectivitySource>();
    // What the watcher's has-changes function answers. Tests set it before start().
    bool pending = true;
    int syncs = 0;
    std::shared_ptr<ReconnectSync> watcher;

    // The watcher's functions capture `this`, so the rig must not move after start(). Processing
    // events once lets the watcher take the source's first reading.
    void start()
    {
        watcher = std::make_shared<ReconnectSync>(
            source, [this]() -> QCoro::Task<bool> { co_return pending; },
            [this]() -> QCoro::Task<void> {
                ++syncs;
                co_return;
            },
            [src = source]() -> QCoro::Task<bool> { co_return isOnline(src->current()); });
        watcher->start();
        test::processEvents();
    }
};

} // namespace

TEST(ReconnectSyncWatcher, SynchronisesFiveSecondsAfterComingBackWithChanges)
{
    // These timers are created without a clock; only this test's watchers use them, and the
    // instance is cleared at the end.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    const QList<ConnectivityResult> offline{ConnectivityResult::none};
    const QList<ConnectivityResult> wifi{ConnectivityResult::wifi};
    struct Case {
        const char *name;
        QList<ConnectivityResult> first;
        bool pending;
        std::function<void(SyncCtlReconnectRig &, FakeTimers &)> then;
        int syncs;
    };
    const Case cases[] = {
        {"back online with changes", offline, true,
         [&](SyncCtlReconnectRig &rig, FakeTimers &t) {
             rig.source->publish(wifi);
             // Nothing fires at 4999 ms. The last millisecond brings it to exactly 5 s, which
             // starts the synchronisation.
             t.advance(4999);
             test::processEvents();
             EXPECT_EQ(rig.syncs, 0) << "not before 5 s";
             t.advance(1);
         },
         1},
        {"a first online reading", wifi, true, [&](SyncCtlReconnectRig &, FakeTimers &t) { t.advance(10000); }, 0},
        {"nothing to send", offline, false,
         [&](SyncCtlReconnectRig &rig, FakeTimers &t) {
             rig.source->publish(wifi);
             t.advance(5000);
         },
         0},
        {"dropped again within 5 s", offline, true,
         [&](SyncCtlReconnectRig &rig, FakeTimers &t) {
             rig.source->publish(wifi);
             t.advance(3000);
             // Going offline again within the 5 s cancels the pending synchronisation.
             rig.source->publish(offline);
             t.advance(5000);
         },
         0},
        {"online twice", offline, true,
         [&](SyncCtlReconnectRig &rig, FakeTimers &t) {
             rig.source->publish(wifi);
             // A second online reading while one is pending still leads to a single
             // synchronisation.
             rig.source->publish({ConnectivityResult::mobile});
             t.advance(5000);
         },
         1},
        {"disposed", offline, true,
         [&](SyncCtlReconnectRig &rig, FakeTimers &t) {
             rig.source->publish(wifi);
             // A disposed watcher's pending synchronisation never runs.
             rig.watcher->dispose();
             t.advance(5000);
         },
         0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SyncCtlReconnectRig rig;
        rig.source->publish(k.first);
        rig.pending = k.pending;
        rig.start();
        k.then(rig, *timers);
        test::processEvents();
        EXPECT_EQ(rig.syncs, k.syncs);
    }
    Timers::setInstance(nullptr);
}

TEST_F(SyncControllerTest, ReconnectSynchronisesPendingChangesOnce)
{
    LogCapture logs;
    // Counts the watcher's decision lines, which are logged even when the controller then makes no
    // exchange.
    const auto stepsLogged = [&logs] {
        const auto lines = logs.withTag(QStringLiteral("sync"));
        return std::count_if(lines.begin(), lines.end(),
                             [](const LogRecord &r) { return r.message == QStringLiteral("Network back with changes to send: sync"); });
    };
    saveCredentials(syncCtlEmail, syncCtlPassword);
    signedInAs(syncCtlEmail);
    // The first success writes the account's variables; this exchange sends them.
    ASSERT_TRUE(connect(syncCtlEmail));
    const size_t base = exchanges();
    // Published offline before the watcher exists, so its first reading is offline and the later
    // wifi reading counts as coming back.
    network->publish({ConnectivityResult::none});
    c->read(reconnectSyncProvider);
    test::processEvents();

    // Back online with an empty change log and no failure: nothing to do.
    network->publish({ConnectivityResult::wifi});
    timers->advance(5000);
    test::processEvents();
    EXPECT_EQ(exchanges(), base);

    // A change waits: one synchronisation 5 s after the network returns.
    course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('Level', '3')"));
    network->publish({ConnectivityResult::none});
    network->publish({ConnectivityResult::wifi});
    timers->advance(4000);
    test::processEvents();
    EXPECT_EQ(exchanges(), base);
    timers->advance(1000);
    ASSERT_TRUE(test::processUntil([&] { return exchanges() == base + 1 && !state().isLoading(); }));
    EXPECT_EQ(server.rows(syncCtlEmail, "variable").at("Level")["value"], "3");
    // A minute later there is still one exchange: a return to the network synchronises once.
    timers->advance(60000);
    test::processEvents();
    EXPECT_EQ(exchanges(), base + 1) << "once";

    // Not while a course switch runs.
    course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('Level', '4')"));
    // With a course switch running, the watcher still logs its decision, seen as the second line,
    // but no exchange is made.
    c->readNotifier(languageSwitchProgressProvider).set(LanguageSwitchPhase::downloading);
    network->publish({ConnectivityResult::none});
    network->publish({ConnectivityResult::wifi});
    timers->advance(5000);
    ASSERT_TRUE(test::processUntil([&] { return stepsLogged() == 2; }));
    test::processEvents();
    EXPECT_EQ(exchanges(), base + 1);
}
