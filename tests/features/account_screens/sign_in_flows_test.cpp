/*
 * Runs the account flows end to end against a local sync server: sign-in with the account's course
 * list, registration, outside-identity sign-in and the account screen models. SignInFlowsTest sets
 * fake clock, timers and keychain as global instances and builds a ProviderContainer whose
 * overrides point the app at the server. The overrides also use the fixture's course database,
 * record analytics, hide Polish and serve generated course content from a temporary folder. Tests
 * drive loginWithAccountLanguage, registerAndSync or runAppleSignIn and then read the current
 * course, the sync controller's state, saved credentials and what the server recorded. TearDown
 * undoes SetUp in reverse order.
 */
#include "core/analytics/analytics.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "features/account/credential_store.h"
#include "features/account/email_address.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/account_screens/account_screen_model.h"
#include "features/account_screens/apple_sign_in.h"
#include "features/account_screens/sign_in_flows.h"
#include "features/languages/language_providers.h"
#include "features/languages/language_sheet_model.h"
#include "features/languages/polish_target_flag.h"
#include "features/localization/app_locale.h"
#include "features/sync/account_flows.h"
#include "features/sync/connectivity.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_engine.h"
#include "features/onboarding/course_catalog.h"
#include "features/onboarding_screens/onboarding_account_actions.h"
#include "features/onboarding_screens/onboarding_wizard.h"
#include "features/sync/sync_result.h"
#include "l10n/app_localizations_provider.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tolva;
using SignInJson = nlohmann::ordered_json;

namespace {

// The one account the server knows in every fixture test; SetUp registers it with user id u-17.
const QString signInEmail = QStringLiteral("ana@example.com");
const QString signInPassword = QStringLiteral("s3cret");

// What the sign-in reports to analytics.
class SignInEvents final : public Analytics {
public:
    // Counts the accounts the flows report as created.
    void logAccountCreated() override { ++created; }
    // Keeps each report as "cause fresh=<0|1> method status", with status 0 when none is given,
    // e.g. "http fresh=1 email 503"; the last argument is ignored.
    void logLoginCoursesFetchFailed(const QString &cause, bool freshInstall, const QString &method, std::optional<int> status,
                                    const std::optional<QString> &) override
    {
        fetchFailures << QStringLiteral("%1 fresh=%2 %3 %4").arg(cause).arg(freshInstall).arg(method).arg(status.value_or(0));
    }
    // Keeps each report as comma-joined codes, comma-joined targets and the count, separated by
    // spaces.
    void logSpecializedAppDetected(const QStringList &codes, const QStringList &targets, int count) override
    {
        specialized << codes.join(',') + " " + targets.join(',') + " " + QString::number(count);
    }
    int created = 0;
    QStringList fetchFailures;
    QStringList specialized;
};

// Course content of three cards whose learned language is the file's ("..._<translation>_<learned>.json").
QString signInContentFor(const QUrl &url)
{
    const QString learned = url.fileName().section(QLatin1Char('_'), 3, 3).section(QLatin1Char('.'), 0, 0);
    const QString translation = url.fileName().section(QLatin1Char('_'), 2, 2);
    QJsonArray cards;
    for (int i = 1; i <= 3; ++i)
        cards.append(QJsonObject{{"id", i}, {learned, "w" + QString::number(i)}, {translation, "t" + QString::number(i)}, {"category", "c1"}});
    const QJsonObject doc{{"categories", QJsonArray{QJsonObject{{"id", "c1"}, {"name_" + translation, "Mots"}}}}, {"cards", cards}};
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

// The version puts the pair in parentheses, which is where the source language is read from.
SignInJson signInApp(const char *lng, const char *pair, const char *name)
{
    return {{"lng", lng}, {"version", std::string("11.2 (") + pair + ")"}, {"name", name}};
}

class SignInFlowsTest : public ::testing::Test {
protected:
    // The server must listen before its address goes into the config. The globals must be set
    // before the container is built, so the providers created from it use the fake clock, timers
    // and keychain.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.addAccount(signInEmail, signInPassword, QStringLiteral("u-17"));
        Clock::setInstance(clock);
        Timers::setInstance(timers);
        Keychain::setApplication(keychain);
        // servicesAddress is virtual and SetUp is an ordinary member call, so the offline
        // subclass's override takes effect here.
        config.syncServerUrl = servicesAddress();
        config.utilityServerUrl = servicesAddress();
        std::vector<Override> overrides;
        // Every holder the container creates opens the fixture's course database; switching course
        // later may swap in another database.
        overrides.push_back(databaseHolderProvider.overrideWith([db = course.db] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(globalParamStoreProvider.overrideWithValue(store));
        overrides.push_back(appConfigProvider.overrideWithValue(config));
        overrides.push_back(analyticsProvider.overrideWithValue(AnalyticsPtr(events)));
        overrides.push_back(connectivityProvider.overrideWithValue(std::make_shared<ConnectivitySource>()));
        // Hiding pl lets the tests check that the any-course sheet receives the hidden set.
        overrides.push_back(hiddenTargetLanguagesProvider.overrideWithValue(QSet<QString>{QStringLiteral("pl")}));
        // Course downloads never leave the process: each URL is answered with content generated
        // from its file name, and the files are kept in the temporary folder.
        overrides.push_back(languageContentCacheProvider.overrideWithValue(std::make_shared<LanguageContentCache>(
            [](QUrl url, DownloadProgress, qint64) -> QCoro::Task<QString> { co_return signInContentFor(url); },
            [dir = supportDir.path()] { return dir; })));
        c = std::make_unique<ProviderContainer>(std::move(overrides));
        // The fr locale sets the app's texts and the language sent on registration.
        c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        // The container starts on the en course; a fresh install stays fresh until deviceHasCourse
        // stores a learning language.
        c->readNotifier(courseProvider).set(Course(QStringLiteral("en")));
    }
    void TearDown() override
    {
        // Retired databases are closed while the container still exists. If a sign-in switched to
        // another course's database, that one is closed after the container is gone, since the
        // fixture's own database is closed by its owner.
        auto &holder = c->readNotifier(databaseHolderProvider);
        const AppDatabasePtr current = holder.current();
        test::await(holder.closeRetired().wait());
        c.reset();
        if (current != course.db)
            test::await(current->close());
        // Globals are cleared only once the container holding providers that use them is gone.
        Keychain::setApplication(nullptr);
        Timers::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }

    // Where the application's services are.
    virtual QString servicesAddress() { return server.baseUrl(); }
    SyncController &controller() { return c->readNotifier(syncControllerProvider); }
    const SyncControllerState &state() { return c->read(syncControllerProvider); }
    Course currentCourse() { return c->read(courseProvider); }
    // Runs the full sign-in for the given address, with the account's password unless another is
    // given.
    bool login(const QString &email, const QString &password = signInPassword)
    {
        return test::await(loginWithAccountLanguage(host, c.get(), email, password));
    }
    // A device that already learns a course.
    void deviceHasCourse() { test::await(LanguageChoiceKeys(*store).setCurrentLearningLanguage(QStringLiteral("en"))); }
    // The failure code kept in the controller state, empty when the last run did not fail.
    std::optional<QString> failure() { return state().failureCode(); }
    // Returns the message of a SyncFailure in the state; any other error gives an empty string.
    QString failureMessage()
    {
        try {
            std::rethrow_exception(state().error);
        } catch (const SyncFailure &f) {
            return f.message();
        } catch (...) {
        }
        return {};
    }
    std::optional<QString> currentLocalParam(const QString &name)
    {
        return test::await(c->read(settingsRepositoryProvider)->localParam(name));
    }
    std::optional<QString> currentVariable(const QString &name)
    {
        return test::await(c->read(settingsRepositoryProvider)->getVariable(name));
    }
    std::optional<QString> savedPassword() { return test::await(c->read(credentialStoreProvider)->password()); }
    std::optional<QString> savedMethod() { return test::await(c->read(credentialStoreProvider)->authMethod()); }
    // How many sync exchanges the server has answered so far.
    size_t exchanges() const { return server.exchanges().size(); }

    test::LocalSyncServer server;
    test::CourseDb course;
    QTemporaryDir supportDir;
    // A fixed start time, so timers derived from this clock fire only when the test advances them.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1704456000000);
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>(clock);
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    std::shared_ptr<SignInEvents> events = std::make_shared<SignInEvents>();
    AppConfig config;
    std::unique_ptr<ProviderContainer> c;
    // Sheet callbacks left unset here are set by each test that expects a sheet.
    SignInHost host;
    // Records which sheets were shown, in order, for the tests to compare.
    QStringList sheets;
};

} // namespace

TEST_F(SignInFlowsTest, ADeviceWithACourseKeepsItWhateverTheAccountOwns)
{
    deviceHasCourse();
    // The account owns only de, which differs from the device's stored en course.
    server.setUserApps(signInEmail, SignInJson::array({signInApp("de", "fr-de", "tolva_de")}));
    host.showAccountLanguageSheet = [this](QList<OwnedCourse>) -> QCoro::Task<void> {
        sheets << "account";
        co_return;
    };
    // The leading space and the capitals must not stop the address from matching the account.
    ASSERT_TRUE(login(QStringLiteral(" Ana@Example.com"))) << server.problems().join('\n').toStdString();
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("en")));
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(exchanges(), 2u); // the second sends the first run's date
    // The course list is fetched once for the decision and once more for the interface restore.
    EXPECT_EQ(server.userAppsRequests(), 2) << "the decision, then the interface restore";
}

TEST_F(SignInFlowsTest, AFreshInstallSwitchesToTheOnlyCourseTheAccountOwns)
{
    server.setUserApps(signInEmail, SignInJson::array({signInApp("de", "fr-de", "tolva_de")}));
    ASSERT_TRUE(login(signInEmail)) << server.problems().join('\n').toStdString();
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("de")));
    ASSERT_EQ(exchanges(), 2u); // the second sends the first run's date
    // The exchange carries the course the switch moved to, so the account's progress lands on de.
    EXPECT_EQ(server.exchanges().back().request["info"]["lng"], "de") << "the progress lands in the account's course";
}

TEST_F(SignInFlowsTest, AFreshInstallSignsInToTheCourseItsAccountLearntElsewhere)
{
    // Another device learnt Portuguese from French with the account: its exchange is all the
    // server knows of the account's courses. (No other test here opens that course: the course
    // databases of one process share a folder.)
    test::CourseDb elsewhere;
    // One card statistic on the other device's database; afterwards it must turn up only in the
    // new pt database.
    elsewhere.addCardStat(2, 1);
    SyncInfo info;
    info.userEmail = signInEmail;
    info.userLanguage = QStringLiteral("fr");
    info.appName = QStringLiteral("tolva_fr_pt");
    info.userAgent = QStringLiteral("Quendrel-Qt/12.1.1+36 (iOS)");
    info.tolvaVersion = QStringLiteral("11.17 (fr-pt-lite)");
    info.lng = QStringLiteral("pt");
    info.deviceUuid = QStringLiteral("quendrel-1-2");
    // The other device syncs once on its own, so the server links the account to pt without any
    // course list being set.
    ASSERT_TRUE(test::await(runSync(std::make_shared<SqlDatabase>(elsewhere.db->connection()), std::nullopt, signInEmail, signInPassword,
                                    20000, server.url(), false, info, {}))
                    .ok);

    ASSERT_TRUE(login(signInEmail)) << server.problems().join('\n').toStdString();
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("pt")));
    EXPECT_EQ(server.exchanges().back().request["info"]["lng"], "pt");
    // The fixture's en database must stay without card statistics: the sign-in opens a separate
    // database for pt.
    EXPECT_EQ(course.count(QStringLiteral("card_stat")), 0) << "the English course's database gets nothing of Portuguese";
    const AppDatabasePtr portuguese = c->read(appDatabaseProvider);
    ASSERT_NE(portuguese, course.db);
    EXPECT_EQ(test::await(portuguese->customSelect(QStringLiteral("SELECT card_id FROM card_stat"))).size(), 1u);
}

TEST_F(SignInFlowsTest, AKeyringThatRefusesThePasswordIsNoNetworkFailure)
{
    // A keyring without a collection to store in: every secret is refused, the rest is kept.
    class RefusingSecrets final : public Keychain {
    public:
        // Secret keys fail on write the way a keyring without a collection fails; every other call
        // goes to the shared memory keychain, so the e-mail is still stored.
        explicit RefusingSecrets(std::shared_ptr<MemoryKeychain> kept)
            : _kept(std::move(kept))
        {
        }
        QCoro::Task<std::optional<QString>> read(QString key) override { return _kept->read(key); }
        QCoro::Task<void> write(QString key, QString value) override
        {
            if (isSecretKey(key))
                throw PlatformError(QStringLiteral("no_collection"), QStringLiteral("Object does not exist at path /collection/login"));
            return _kept->write(key, value);
        }
        QCoro::Task<void> remove(QString key) override { return _kept->remove(key); }
        QCoro::Task<std::map<QString, QString>> readAll() override { return _kept->readAll(); }
        QCoro::Task<void> removeAll() override { return _kept->removeAll(); }

    private:
        std::shared_ptr<MemoryKeychain> _kept;
    };
    // Replaces the fixture's keychain as the application instance; the wrapper keeps the same
    // memory keychain underneath.
    Keychain::setApplication(std::make_shared<RefusingSecrets>(keychain));
    deviceHasCourse();

    struct Case {
        const char *name;
        std::function<bool()> attach;
    };
    // Both sign-up and sign-in must complete with a sync summary, even though the password could
    // not be stored.
    const Case cases[] = {
        {"sign-up", [&] { return test::await(registerAndSync(*c, QStringLiteral("new@example.com"), {}, false, signInPassword)) ==
                                 AccountSetupOutcome::created; }},
        {"sign-in", [&] { return login(signInEmail); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(k.attach());
        EXPECT_FALSE(state().hasError()) << describeError(state().error).text.toStdString();
        EXPECT_TRUE(state().summary.has_value()) << "the exchange succeeded and says so";
    }
    EXPECT_EQ(test::await(store->accountEmail()), signInEmail);
}

TEST_F(SignInFlowsTest, SeveralCoursesAskTheLearnerAndSynchroniseOnlyOnOneOfThem)
{
    // Three owned courses and no stored course, so the learner is asked to choose.
    server.setUserApps(signInEmail, SignInJson::array({signInApp("de", "fr-de", "tolva_de"), signInApp("es", "fr-es", "tolva_es"),
                                                       signInApp("it", "fr-it", "tolva_it")}));
    // The sheet of a learner who picks the second course.
    host.showAccountLanguageSheet = [this](QList<OwnedCourse> courses) -> QCoro::Task<void> {
        sheets << "account:" + QString::number(courses.size());
        // Switching inside the sheet callback is what the sign-in checks once the sheet closes;
        // only then does it sync on es.
        co_await c->readNotifier(languageSwitcherProvider).switchTo(courses.at(1).course);
    };
    ASSERT_TRUE(login(signInEmail)) << server.problems().join('\n').toStdString();
    EXPECT_EQ(sheets, QStringList{"account:3"});
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("es")));
    EXPECT_EQ(exchanges(), 2u); // the second sends the first run's date
}

TEST_F(SignInFlowsTest, ACourseThatWasNotAppliedStopsTheSignInBeforeTheExchange)
{
    // Two owned courses, neither of them the device's current en.
    server.setUserApps(signInEmail, SignInJson::array({signInApp("de", "fr-de", "tolva_de"), signInApp("es", "fr-es", "tolva_es")}));
    // The learner closes the sheet (or no sheet can be shown): the device stays on English.
    host.showAccountLanguageSheet = [this](QList<OwnedCourse>) -> QCoro::Task<void> {
        sheets << "account";
        co_return;
    };
    // The course was not switched, so the sign-in stops with a network failure before any
    // exchange. The message names the current course and the owned ones, with or without the type
    // prefix.
    EXPECT_FALSE(login(signInEmail));
    EXPECT_EQ(sheets, QStringList{"account"});
    EXPECT_EQ(exchanges(), 0u);
    EXPECT_EQ(failure(), sync_codes::network);
    EXPECT_TRUE(failureMessage().startsWith(QStringLiteral("StateError: target not applied: en ∉ {de, es}")) ||
                failureMessage().startsWith(QStringLiteral("target not applied: en ∉ {de, es}")))
        << failureMessage().toStdString();
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("en")));
}

TEST_F(SignInFlowsTest, AnUnreadableCourseListOnAFreshInstallOffersAnyCourse)
{
    struct Case {
        const char *name;
        std::optional<QString> chosen;
        bool ok;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {"dismissed", std::nullopt, false, sync_codes::serverUnavailable},
        {"a course chosen", QStringLiteral("it"), true, std::nullopt},
    };
    for (const Case &k : cases) {
        // The failure applies only to the next course-list request, so it is set again for each
        // case.
        server.failNextUserApps(503);
        // Records whether pl is among the hidden languages, then either dismisses or switches to
        // the chosen course before returning it.
        host.showAnyCourseSheet = [this, chosen = k.chosen](QSet<QString> hidden) -> QCoro::Task<std::optional<Course>> {
            sheets << QStringLiteral("any hides pl=%1").arg(hidden.contains(QStringLiteral("pl")));
            if (!chosen)
                co_return std::nullopt;
            co_await c->readNotifier(languageSwitcherProvider).switchTo(Course(*chosen));
            co_return Course(*chosen);
        };
        EXPECT_EQ(login(signInEmail), k.ok) << k.name << server.problems().join('\n').toStdString();
        EXPECT_EQ(sheets, QStringList{"any hides pl=1"}) << k.name;
        EXPECT_EQ(failure(), k.code) << k.name;
        sheets.clear();
    }
    // The second case's choice persists after the loop.
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("it")));
    // Both attempts report the 503 as a fresh install; with no method given the report says email.
    EXPECT_EQ(events->fetchFailures, (QStringList{"http fresh=1 email 503", "http fresh=1 email 503"}));
}

TEST_F(SignInFlowsTest, ARefusedPasswordOnAFreshInstallEndsBeforeAnyCourseSwitch)
{
    // This sheet must not be reached, because the refusal ends the flow first.
    host.showAnyCourseSheet = [this](QSet<QString>) -> QCoro::Task<std::optional<Course>> {
        sheets << "any";
        co_return std::nullopt;
    };
    EXPECT_FALSE(login(signInEmail, QStringLiteral("wrong")));
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(failure(), sync_codes::koAuth);
    EXPECT_EQ(exchanges(), 0u);
    // A refused password is neither reported to analytics nor saved.
    EXPECT_TRUE(events->fetchFailures.isEmpty()) << "a refused password is not a failure to report";
    EXPECT_FALSE(savedPassword());
}

namespace {
// A machine without a connection: nothing listens where the services should be.
class OfflineSignInFlowsTest : public SignInFlowsTest {
protected:
    QString servicesAddress() override
    {
        // Binds a free local port and returns its address. The server closes when this function
        // returns, so connections to the address are refused.
        QTcpServer closed;
        // EXPECT rather than ASSERT, since this function must return a value.
        EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
        return QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
};
} // namespace

TEST_F(OfflineSignInFlowsTest, WithoutAConnectionSignInAndRegistrationSaySoBeforeAnyQuestion)
{
    const AppLocalizationsEn en;
    host.showAnyCourseSheet = [this](QSet<QString>) -> QCoro::Task<std::optional<Course>> {
        sheets << "any";
        co_return std::nullopt;
    };
    // The network failure is found before any course sheet could be shown, and the course stays
    // en.
    EXPECT_FALSE(login(signInEmail));
    EXPECT_TRUE(sheets.isEmpty()) << "no course to choose while the sign-in cannot go on";
    EXPECT_EQ(failure(), sync_codes::network);
    EXPECT_EQ(syncErrorText(state().error, en), en.text<"syncFailNetworkDescription">());
    EXPECT_EQ(currentCourse(), Course(QStringLiteral("en")));

    // Registration must throw as well; its text is the network one, which the next check shows
    // differs from the generic creation error.
    std::exception_ptr refused;
    try {
        test::await(registerAndSync(*c, QStringLiteral("new@example.com"), {}, false, signInPassword));
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(accountCreationErrorText(en, refused), en.text<"syncFailNetworkDescription">());
    EXPECT_NE(en.text<"syncFailNetworkDescription">(), en.text<"unableCreateServerAccount">());
    EXPECT_FALSE(savedPassword());
}

TEST_F(SignInFlowsTest, SpecialisedCoursesOfTheAccountAreReported)
{
    deviceHasCourse();
    // The second app name ends with a specialisation that this app does not offer, so one
    // detection is reported.
    server.setUserApps(signInEmail, SignInJson::array({signInApp("en", "fr-en", "tolva_en"), signInApp("en", "fr-en", "tolva_fr_en-aviation")}));
    ASSERT_TRUE(login(signInEmail));
    ASSERT_EQ(events->specialized.size(), 1);
    EXPECT_TRUE(events->specialized.front().contains(QStringLiteral("aviation"))) << events->specialized.front().toStdString();
}

TEST_F(SignInFlowsTest, RegistrationWithAndWithoutTheNewsletter)
{
    struct Case {
        const char *name;
        QString email;
        QString firstname;
        bool newsletter;
        std::optional<QString> storedFirstname;
        int subscriptions;
    };
    // The first case has padded, mixed-case input and accepts the newsletter; the second has a
    // blank first name and declines it.
    const Case cases[] = {
        {"with the newsletter", QStringLiteral(" New@Example.com "), QStringLiteral(" Ana "), true, QStringLiteral("Ana"), 1},
        {"declined, no first name", QStringLiteral("other@example.com"), QStringLiteral("  "), false, std::nullopt, 0},
    };
    for (const Case &k : cases) {
        // Server counters accumulate across cases, so each case compares against the counts taken
        // before it.
        const int before = server.accountCallCount(QStringLiteral("/account/subscribeNewsletter"));
        const int createdBefore = events->created;
        const auto outcome = test::await(registerAndSync(*c, k.email, k.firstname, k.newsletter, signInPassword));
        EXPECT_EQ(outcome, AccountSetupOutcome::created) << k.name;
        // The stored address is the typed one trimmed and lower-cased.
        const QString email = k.email.trimmed().toLower();
        EXPECT_EQ(currentVariable(QStringLiteral("userEmail")), email) << k.name;
        EXPECT_EQ(currentLocalParam(QStringLiteral("accept-terms-newsletter")), k.newsletter ? "true" : "false") << k.name;
        EXPECT_EQ(test::await(store->accountEmail()), email) << k.name;
        EXPECT_EQ(savedPassword(), signInPassword) << k.name;
        EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/subscribeNewsletter")) - before, k.subscriptions) << k.name;
        EXPECT_EQ(events->created - createdBefore, 1) << k.name;
        EXPECT_FALSE(state().hasError()) << k.name;
        if (k.storedFirstname)
            EXPECT_EQ(currentLocalParam(QStringLiteral("firstname")), k.storedFirstname) << k.name;
    }
    // The blank name in the second case leaves the first case's stored first name in place.
    EXPECT_EQ(currentLocalParam(QStringLiteral("firstname")), QStringLiteral("Ana")) << "an empty first name writes nothing";

    // The creation's form, and the subscription's contact.
    const auto &calls = server.accountCalls();
    // The creation form is checked field by field and in order; platform iOS and language fr come
    // from the fixture's setup.
    const auto creation = std::find_if(calls.begin(), calls.end(), [](const auto &call) { return call.path == "/account/createAccount"; });
    ASSERT_NE(creation, calls.end());
    const std::vector<std::pair<QString, QString>> form = {{"account", "new@example.com"}, {"password", signInPassword},
                                                           {"platform", "iOS"}, {"language", "fr"}, {"isSendWelcomeEmail", "true"}};
    EXPECT_EQ(creation->form, form);
    const auto subscription = std::find_if(calls.begin(), calls.end(), [](const auto &call) { return call.path == "/account/subscribeNewsletter"; });
    ASSERT_NE(subscription, calls.end());
    // The second form field holds the subscription parameters as JSON.
    const SignInJson params = SignInJson::parse(subscription->form.at(1).second.toStdString());
    // TYPE combines locale, course and platform; LANGUAGES is the course's language named in
    // French.
    EXPECT_EQ(params["merge_fields"]["TYPE"], "fr-en-LITE iOS User");
    EXPECT_EQ(params["merge_fields"]["FNAME"], "Ana");
    EXPECT_EQ(params["merge_fields"]["LANGUAGES"], "Anglais");
}

TEST_F(SignInFlowsTest, RegistrationOfAKnownAddressOrARefusedCreation)
{
    // A different stored address, which must survive the attempt unchanged.
    test::await(c->read(settingsRepositoryProvider)->setVariable(QStringLiteral("userEmail"), QStringLiteral("before@example.com")));
    // Registering the existing account's address is answered with alreadyExists before any
    // exchange or subscription.
    EXPECT_EQ(test::await(registerAndSync(*c, signInEmail, {}, true, signInPassword)), AccountSetupOutcome::alreadyExists);
    EXPECT_EQ(currentVariable(QStringLiteral("userEmail")), QStringLiteral("before@example.com"));
    EXPECT_EQ(exchanges(), 0u);
    EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/subscribeNewsletter")), 0);

    // The next creation fails with 500: registration throws RegistrationException, the state keeps
    // an error and no password is stored.
    server.refuseNextCreation(500);
    const ErrorInfo refused = captureError([&] { test::await(registerAndSync(*c, QStringLiteral("b@example.com"), {}, false, signInPassword)); });
    EXPECT_EQ(refused.typeName, QStringLiteral("RegistrationException"));
    EXPECT_TRUE(state().hasError());
    EXPECT_FALSE(savedPassword());
}

TEST_F(SignInFlowsTest, AnAccountWhoseFirstSynchronisationFailsIsCompletedByTheNextOne)
{
    // The first exchange after creation fails with 500, after the account has been created.
    server.queue({.status = 500});
    const ErrorInfo failed = captureError([&] { test::await(registerAndSync(*c, QStringLiteral("new@example.com"), QStringLiteral("Ana"), false, signInPassword)); });
    EXPECT_EQ(failed.typeName, QStringLiteral("RegistrationException"));
    EXPECT_TRUE(state().hasError()) << "the state keeps the synchronisation's error";
    // The created event is sent only once the first sync succeeds.
    EXPECT_EQ(events->created, 0);
    EXPECT_EQ(test::await(store->accountEmail()), QStringLiteral("new@example.com"));
    EXPECT_TRUE(test::await(OnboardingKeys(*store).onboardingDone()));
    // The address, onboarding and password are all kept, so a later background sync can finish the
    // setup.
    EXPECT_EQ(savedPassword(), signInPassword) << "kept once the account exists";

    test::await(controller().syncInBackground());
    EXPECT_FALSE(state().hasError());
    ASSERT_TRUE(state().summary);
    EXPECT_EQ(state().summary->accountEmail, QStringLiteral("new@example.com"));
    // One failed exchange, then the two exchanges of the first successful sync.
    EXPECT_EQ(exchanges(), 3u); // the first synchronisation sends the first run's date in a second exchange
}

// --- the outside identity ----------------------------------------------------------------------

namespace {

QString signInJwt(const QByteArray &claims)
{
    // Puts the claims base64url-encoded without padding into the middle of three dot-separated
    // parts; the outer parts are never decoded.
    return QStringLiteral("h.") + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".s");
}

} // namespace

TEST(AppleSignInRules, CredentialEmailAndErrorTexts)
{
    struct EmailCase {
        const char *name;
        std::optional<QString> email;
        std::optional<QString> token;
        std::optional<QString> expected;
    };
    // A non-empty e-mail claim in the token wins. Otherwise the credential's own address is used,
    // and an empty address or claim counts as none.
    const EmailCase emails[] = {
        {"token claim wins over an empty credential e-mail", QString(), signInJwt(R"({"email":"a@b.co"})"), QStringLiteral("a@b.co")},
        {"token claim wins over the credential", QStringLiteral("x@y.z"), signInJwt(R"({"email":"a@b.co"})"), QStringLiteral("a@b.co")},
        {"token without e-mail", QStringLiteral("x@y.z"), signInJwt(R"({"sub":"1"})"), QStringLiteral("x@y.z")},
        {"token of two parts", QStringLiteral("x@y.z"), QStringLiteral("a.b"), QStringLiteral("x@y.z")},
        {"token not JSON", std::nullopt, signInJwt("not json"), std::nullopt},
        {"empty claim", std::nullopt, signInJwt(R"({"email":""})"), std::nullopt},
        {"nothing", QString(), std::nullopt, std::nullopt},
    };
    for (const EmailCase &k : emails)
        EXPECT_EQ(appleCredentialEmail(k.email, k.token), k.expected) << k.name;

    const auto texts = lookupAppLocalizations(QStringLiteral("en"));
    struct TextCase {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    // Each error maps to one text: a missing e-mail, a failure with no status (the network text),
    // a refusal, an unsupported platform or channel error, and a refused password.
    const TextCase errors[] = {
        {"missing e-mail", std::make_exception_ptr(ThirdPartyAccountException("refused", 200, true)), texts->text<"appleSigninEmailRequired">()},
        {"no status", std::make_exception_ptr(ThirdPartyAccountException("setupThirdPartyAccount timed out")), texts->text<"syncFailNetworkDescription">()},
        {"refused", std::make_exception_ptr(ThirdPartyAccountException("refused", 502)), texts->text<"loginWithAppleError">()},
        {"not supported here", std::make_exception_ptr(AppleSignInPlatformError(AppleSignInPlatformError::Code::notSupported, "x")), texts->text<"loginWithAppleError">()},
        {"platform channel", std::make_exception_ptr(PlatformError("1", "x")), texts->text<"loginWithAppleError">()},
        {"wrong password", std::make_exception_ptr(SyncFailure(sync_codes::koAuth, "x")), texts->text<"syncFailWrongPasswordDescription">()},
    };
    for (const TextCase &k : errors)
        EXPECT_EQ(appleSignInErrorText(k.error, *texts), k.expected) << k.name;
}

TEST_F(SignInFlowsTest, ThePlatformLayerAnswersNotSupported)
{
    // The test host has no platform support, so the flow fails before any account call.
    const AppleSignInResult result = test::await(signInWithApple(host, c.get()));
    EXPECT_EQ(result.outcome, AppleSignInOutcome::failed);
    const auto texts = lookupAppLocalizations(QStringLiteral("en"));
    EXPECT_EQ(appleSignInErrorText(result.error, *texts), texts->text<"loginWithAppleError">());
    EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/setupThirdPartyAccount")), 0);
}

TEST_F(SignInFlowsTest, AppleOutcomes)
{
    int requests = 0;
    std::vector<std::exception_ptr> answers;
    // Each call counts itself and rethrows the next queued error, if any; otherwise it returns the
    // same credential every time.
    const AppleCredentialRequest request = [&]() -> QCoro::Task<AppleCredential> {
        ++requests;
        if (!answers.empty()) {
            const auto next = answers.front();
            answers.erase(answers.begin());
            std::rethrow_exception(next);
        }
        co_return AppleCredential{QStringLiteral("001.apple"), QStringLiteral("ana.apple@example.com"), QStringLiteral(" Ana ")};
    };
    // The normal sign-in, marked with the apple method.
    const AppleLogin login = [this](QString email, QString password) {
        return loginWithAccountLanguage(host, c.get(), std::move(email), std::move(password), QStringLiteral("apple"));
    };
    // Runs the whole outside sign-in with an optional course check and an optional newsletter
    // choice.
    const auto run = [&](AppleCourseCheck check = {}, std::optional<bool> newsletter = std::nullopt) {
        return test::await(runAppleSignIn(check, login, newsletter, request, c.get()));
    };

    // Closing the system sheet: no retry.
    answers = {std::make_exception_ptr(AppleSignInCanceled())};
    // A canceled request is not repeated, so the count stays at 1.
    EXPECT_EQ(run().outcome, AppleSignInOutcome::canceled);
    EXPECT_EQ(requests, 1);

    // A course that cannot be installed: nothing asked, nothing sent.
    const AppleCourseCheck notInstalled = []() -> QCoro::Task<bool> { co_return false; };
    // The course check runs first, so no credential is requested.
    EXPECT_EQ(run(notInstalled).outcome, AppleSignInOutcome::courseUnavailable);
    EXPECT_EQ(requests, 1);

    // A failed request is retried once; the new account synchronises with the generated password.
    answers = {std::make_exception_ptr(PlatformError("network", "down"))};
    const AppleSignInResult created = run({}, true);
    EXPECT_EQ(created.outcome, AppleSignInOutcome::created) << describeError(created.error).text.toStdString();
    EXPECT_EQ(requests, 3);
    // The method is stored, and the address from the credential is kept as it was received.
    EXPECT_EQ(savedMethod(), QStringLiteral("apple"));
    EXPECT_EQ(test::await(store->accountEmail()), QStringLiteral("ana.apple@example.com")) << "unchanged: an outside identity";
    EXPECT_EQ(currentLocalParam(QStringLiteral("accept-terms-newsletter")), QStringLiteral("true"));
    EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/subscribeNewsletter")), 1);
    EXPECT_EQ(events->created, 1);

    // The same identity again: the account exists, the normal sign-in restores it.
    const AppleSignInResult restored = run();
    // The same credential finds the existing account; no second creation is reported.
    EXPECT_EQ(restored.outcome, AppleSignInOutcome::restored);
    EXPECT_EQ(events->created, 1);
}

TEST_F(SignInFlowsTest, ANewOutsideAccountWhoseFirstSynchronisationFailsKeepsItsCredentials)
{
    const AppleCredentialRequest request = []() -> QCoro::Task<AppleCredential> {
        co_return AppleCredential{QStringLiteral("002.apple"), QStringLiteral("zoe@example.com"), std::nullopt};
    };
    // The normal sign-in always fails, forcing the account-creation path.
    const AppleLogin noLogin = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    server.queue({.status = 500});
    // The first exchange fails, so the result is failed without an error, yet the credentials are
    // already saved.
    const AppleSignInResult result = test::await(runAppleSignIn({}, noLogin, std::nullopt, request, c.get()));
    EXPECT_EQ(result.outcome, AppleSignInOutcome::failed);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(savedPassword(), QStringLiteral("gen-500"));
    EXPECT_EQ(savedMethod(), QStringLiteral("apple"));
    EXPECT_EQ(test::await(store->accountEmail()), QStringLiteral("zoe@example.com"));

    // The saved generated password and method let the next background sync succeed.
    test::await(controller().syncInBackground());
    EXPECT_FALSE(state().hasError());
}

// --- the account screens -----------------------------------------------------------------------

TEST(AccountScreens, ProgressViewTextsAndBar)
{
    const auto texts = lookupAppLocalizations(QStringLiteral("en"));
    struct Case {
        const char *name;
        std::optional<SyncProgress> progress;
        SyncProgressDisplay expected;
    };
    // Builds a progress value; the unused counts default to zero or to unknown.
    const auto progress = [](SyncPhase phase, qint64 received, std::optional<qint64> total, qint64 applied = 0,
                             std::optional<qint64> rows = std::nullopt, std::optional<qint64> cards = std::nullopt) {
        return SyncProgress{phase, received, total, applied, rows, cards};
    };
    // The bar is -1 when no total is known. 3670016 of 10485760 bytes gives 0.35, shown as 3.5 and
    // 10.0 Mo. Installing 30 of 120 rows gives 0.25 with 42 cards, zero rows gives no bar, and
    // done gives 1.0.
    const Case cases[] = {
        {"nothing running", std::nullopt, {}},
        {"contacting", progress(SyncPhase::contacting, 0, std::nullopt), {true, texts->text<"syncProgressContacting">(), {}, -1}},
        {"download with a length", progress(SyncPhase::downloading, 3670016, 10485760),
         {true, texts->text<"syncProgressDownloading">(), texts->text<"syncProgressBytes">("3.5 Mo", "10.0 Mo"), 0.35}},
        {"download without a length", progress(SyncPhase::downloading, 5000, std::nullopt), {true, texts->text<"syncProgressDownloading">(), {}, -1}},
        {"installing", progress(SyncPhase::installing, 0, std::nullopt, 30, 120, 42),
         {true, texts->text<"syncProgressInstalling">(), texts->text<"syncProgressCards">(42), 0.25}},
        {"installing, no totals", progress(SyncPhase::installing, 0, std::nullopt, 30, 0), {true, texts->text<"syncProgressInstalling">(), {}, -1}},
        {"done", progress(SyncPhase::done, 0, std::nullopt, 0, std::nullopt, 42), {true, texts->text<"syncProgressInstalling">(), {}, 1.0}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(syncProgressDisplay(k.progress, *texts), k.expected) << k.name;
    EXPECT_EQ(texts->text<"syncProgressBytes">("3.5 Mo", "10.0 Mo"), QStringLiteral("3.5 Mo of 10.0 Mo"));

    // Plausible means a single at sign with text before it, a dot after it, and no space.
    const std::pair<const char *, bool> emails[] = {{"a@b.co", true}, {"a@b", false}, {"a b@c.de", false}, {"@b.co", false}, {"a@@b.co", false}};
    for (const auto &[email, ok] : emails)
        EXPECT_EQ(isPlausibleEmail(QString::fromLatin1(email)), ok) << email;
}

TEST_F(SignInFlowsTest, PasswordResetDialogOutcomes)
{
    const auto texts = lookupAppLocalizations(QStringLiteral("fr"));
    // The initial address is the one given with surrounding whitespace removed.
    EXPECT_EQ(PasswordResetDialogModel::initialEmail(QStringLiteral("  ana@example.com \n")), signInEmail);
    struct Case {
        const char *name;
        QString typed;
        QString error;
        QString message;
        int existenceQueries;
        int resets;
    };
    // An invalid address is rejected without a server call. An unknown one costs one existence
    // query and its error names the trimmed address. A known one is also reset.
    const Case cases[] = {
        {"no dot after the at sign", QStringLiteral("ana@example"), texts->text<"emailNotValid">(), {}, 0, 0},
        {"unknown address", QStringLiteral(" zoe@example.com "), texts->text<"accountDoesntExist">() + "zoe@example.com", {}, 1, 0},
        {"known address", signInEmail, {}, texts->text<"pwdResetMailDesc">(), 1, 1},
    };
    for (const Case &k : cases) {
        const int queries = server.accountCallCount(QStringLiteral("/account/accountExists"));
        const int resets = server.accountCallCount(QStringLiteral("/account/requestResetPassword"));
        // A fresh dialog for each case; its result is read once it is no longer busy.
        PasswordResetDialogModel dialog(nullptr, c.get());
        dialog.submit(k.typed);
        test::processUntil([&] { return !dialog.busy(); });
        EXPECT_EQ(dialog.errorText(), k.error) << k.name;
        EXPECT_EQ(dialog.message(), k.message) << k.name;
        EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/accountExists")) - queries, k.existenceQueries) << k.name;
        EXPECT_EQ(server.accountCallCount(QStringLiteral("/account/requestResetPassword")) - resets, k.resets) << k.name;
    }
}

TEST_F(SignInFlowsTest, AccountScreenAsksForThePasswordTheDeviceDoesNotRemember)
{
    // A device that signed in during an earlier run without a keyring: the account, no password.
    deviceHasCourse();
    // The address is stored but no password is, so the screen must ask for one.
    test::await(store->setAccountEmail(signInEmail));
    AccountScreenModel screen(nullptr, c.get());
    ASSERT_TRUE(test::processUntil([&] { return screen.passwordNeeded(); })) << "signed in, but nothing to synchronise with";
    EXPECT_EQ(screen.shownEmail(), signInEmail);
    // "Synchronize now" from the settings got here: the question is the screen's, not an error.
    test::await(controller().syncWithSavedAccount());
    ASSERT_TRUE(test::processUntil([&] { return isNoSavedAccount(state().error); }));
    EXPECT_TRUE(screen.passwordNeeded());
    EXPECT_EQ(screen.errorText(), QString());

    screen.syncWithPassword(QStringLiteral("wrong"));
    // The refused password shows an error and keeps the password field.
    ASSERT_TRUE(test::processUntil([&] { return !screen.loading() && !screen.errorText().isEmpty(); }, 20000));
    EXPECT_TRUE(screen.passwordNeeded()) << "a refused password is asked again";

    screen.syncWithPassword(signInPassword);
    ASSERT_TRUE(test::processUntil([&] { return !screen.loading() && !screen.reportText().isEmpty(); }, 20000));
    EXPECT_FALSE(screen.passwordNeeded());
    EXPECT_EQ(savedPassword(), signInPassword);
    // One first sync made of two exchanges, and the one started from the settings.
    EXPECT_EQ(exchanges(), 3u); // the first synchronisation sends the first run's date in a second exchange
}

// The server refuses the saved password (it changed on another device): the account screen asks
// for it where the account is shown, says why, and the password typed there synchronises.
TEST_F(SignInFlowsTest, AccountScreenAsksForAPasswordTheServerRefused)
{
    deviceHasCourse();
    ASSERT_TRUE(login(signInEmail));
    // The keychain now holds a password the server refuses, so the next background sync fails
    // authentication.
    keychain->items[QStringLiteral("userPassword")] = QStringLiteral("the old one");
    AccountScreenModel screen(nullptr, c.get());
    ASSERT_TRUE(test::processUntil([&] { return screen.signedIn(); }));
    EXPECT_FALSE(screen.passwordNeeded());
    test::await(controller().syncInBackground());
    ASSERT_TRUE(test::processUntil([&] { return screen.passwordRefused(); }));
    EXPECT_TRUE(screen.passwordNeeded());
    EXPECT_EQ(screen.errorText(), lookupAppLocalizations(QStringLiteral("fr"))->text<"syncFailWrongPasswordDescription">());

    screen.syncWithPassword(signInPassword);
    ASSERT_TRUE(test::processUntil([&] { return !screen.loading() && !screen.reportText().isEmpty(); }, 20000));
    EXPECT_FALSE(screen.passwordNeeded());
    EXPECT_FALSE(screen.passwordRefused());
    EXPECT_EQ(savedPassword(), signInPassword);
}

TEST_F(SignInFlowsTest, AccountScreenSignInAndChangeOfAccount)
{
    const auto texts = lookupAppLocalizations(QStringLiteral("fr"));
    AccountScreenModel screen(nullptr, c.get());
    QList<bool> offers;
    // Records, for each sign-in, whether keeping the credentials was offered.
    QObject::connect(&screen, &AccountScreenModel::signInFinished, [&](bool offer) { offers << offer; });

    // The screen's texts follow the controller's state from the event loop, after the signal: on a
    // loaded machine the wait covers both.
    screen.signIn(QStringLiteral(" ana@example.com "), QStringLiteral("wrong"));
    ASSERT_TRUE(test::processUntil([&] { return !offers.isEmpty() && !screen.errorText().isEmpty(); }, 20000));
    EXPECT_EQ(offers, QList<bool>{false}) << "no offer to keep refused credentials";
    EXPECT_EQ(screen.errorText(), texts->text<"syncFailWrongPasswordDescription">());
    EXPECT_FALSE(screen.signedIn());

    screen.signIn(signInEmail, signInPassword);
    // Waits until the second sign-in has been offered, is shown as signed in, has stopped loading
    // and has cleared the earlier error.
    ASSERT_TRUE(test::processUntil(
        [&] { return offers.size() == 2 && screen.signedIn() && !screen.loading() && screen.errorText().isEmpty(); }, 20000));
    EXPECT_EQ(offers.back(), true);
    EXPECT_EQ(screen.shownEmail(), signInEmail);
    EXPECT_TRUE(screen.errorText().isEmpty());
    EXPECT_FALSE(screen.reportText().isEmpty());

    // Changing account only swaps the card for the form; the stored address and password stay
    // until another sign-in succeeds.
    screen.startChanging();
    EXPECT_FALSE(screen.signedIn()) << "the sign-in form replaces the account card";
    EXPECT_EQ(test::await(store->accountEmail()), signInEmail) << "nothing changes before a sign-in";
    EXPECT_EQ(savedPassword(), signInPassword);
}
