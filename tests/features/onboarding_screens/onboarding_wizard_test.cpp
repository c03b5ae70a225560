/*
 * Tests the onboarding wizard. It first checks the rules that need no screen: the email check, the
 * progress bar, benefit-card splitting, putting the learning language into localized HTML, the
 * objective lists and error texts. It then drives OnboardingScreenModel through a provider
 * container in which notifications, synchronisation, analytics, account actions, attribution and
 * content downloads are fakes, with a French interface and an English course. Tests walk the pages
 * by calling the model's methods, then pump the event loop with processEvents or processUntil
 * until the asynchronous work settles. The fake account actions follow a shared script that also
 * records every call as text, so tests compare call lists.
 */
#include "core/analytics/analytics.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/content/content_store.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/course_database/settings_repository.h"
#include "design_system/tolva_haptics.h"
#include "features/account/account_server_calls.h"
#include "features/account/email_address.h"
#include "features/attribution/attribution_service.h"
#include "features/languages/language_providers.h"
#include "features/languages/language_sheet_model.h"
#include "features/localization/app_locale.h"
#include "features/notifications/notifications.h"
#include "features/notifications/reminder_autostart.h"
#include "core/routing/objective_choice_opener.h"
#include "features/onboarding_screens/objective_choice.h"
#include "features/onboarding_screens/onboarding_account_actions.h"
#include "features/onboarding/course_catalog.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/onboarding_screens/onboarding_screen_model.h"
#include "features/privacy/privacy_provider.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_result.h"
#include "l10n/app_localizations_provider.h"
#include "navigation/app_router.h"
#include "support/course_db.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

// --- rules without a screen ----------------------------------------------------------------

TEST(OnboardingWizardRules, EmailPattern)
{
    // An address needs one @, text before it and a domain with text on both sides of a dot; any
    // space, including a no-break space, makes it fail.
    const std::pair<const char *, bool> cases[] = {
        {"a@b.c", true},          {"first.last@mail.example.org", true}, {"a@b", false},   {"@b.c", false},
        {"a@.c", false},           {"a@b.", false},                       {"a b@c.d", false}, {"a@b c.d", false},
        {"a@b.c\u00a0d", false}, {"a@@b.c", false},                     {"", false},
    };
    for (const auto &[email, ok] : cases)
        EXPECT_EQ(isPlausibleEmail(QString::fromUtf8(email)), ok) << email;
}

TEST(OnboardingWizardRules, ProgressTextsAndAssets)
{
    using Step = OnboardingAccountStep;
    // On the form step the bar shows (page + 1) / 9, so page 0 gives 1/9 and page 7 gives 8/9; the
    // success step always gives 1.0.
    EXPECT_DOUBLE_EQ(onboardingProgress(0, Step::form), 1.0 / 9);
    EXPECT_DOUBLE_EQ(onboardingProgress(7, Step::form), 8.0 / 9);
    EXPECT_DOUBLE_EQ(onboardingProgress(8, Step::success), 1.0);
    // Forward through the pages and the account views, the bar only grows.
    std::vector<std::pair<int, Step>> forward;
    for (int page = 0; page < 8; ++page)
        forward.emplace_back(page, Step::form);
    for (Step step : {Step::form, Step::login, Step::notifications, Step::success})
        forward.emplace_back(8, step);
    for (size_t i = 1; i < forward.size(); ++i)
        EXPECT_GE(onboardingProgress(forward[i].first, forward[i].second), onboardingProgress(forward[i - 1].first, forward[i - 1].second))
            << "page " << forward[i].first << ", step " << int(forward[i].second);
    EXPECT_GT(onboardingProgress(8, Step::form), onboardingProgress(7, Step::form)) << "the account page moves the bar on";
    EXPECT_DOUBLE_EQ(onboardingProgress(0, Step::success), 1.0) << "a login from the welcome page ends on page 8 anyway";

    // The title is the trimmed text before the first bracket, and the body runs from that bracket
    // on with nested brackets kept. Without a bracket, or with one at the start, the title is
    // empty and the whole text is the body.
    const std::tuple<const char *, const char *, const char *> cards[] = {
        {"A few minutes (short sessions)", "A few minutes", "(short sessions)"},
        {"(no title here)", "", "(no title here)"},
        {"No bracket at all", "", "No bracket at all"},
        {" Proven method  ( a (b) ) ", "Proven method", "( a (b) )"},
    };
    for (const auto &[text, title, body] : cards)
        EXPECT_EQ(benefitCardText(QString::fromUtf8(text)), (BenefitCardText{QString::fromUtf8(title), QString::fromUtf8(body)})) << text;

    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    // Each originalLngName span is replaced by the name whatever it contains, other tags are
    // dropped, and entities are decoded.
    EXPECT_EQ(withLearningLanguage(*en, QStringLiteral("Why learn <span class=\"originalLngName\">originalLngName</span>? <b>Now</b> &amp; "
                                                       "<span class=\"originalLngName\">x</span>"),
                                   QStringLiteral("Spanish")),
              "Why learn Spanish? Now & Spanish");
    // The name is inserted as plain text, so "A<B" survives instead of being read as markup.
    EXPECT_EQ(withLearningLanguage(*en, QStringLiteral("<span class=\"originalLngName\">x</span>"), QStringLiteral("A<B")), "A<B");

    // French, Spanish, Italian, Portuguese and Polish write the name in lower case inside a
    // sentence, with a capital at its start; English and German keep the title as it is.
    struct NameCase {
        const char *ui;
        const char *html;
        const char *title;
        const char *text;
    };
    // The third French row shows that a span after a sentence-ending full stop starts a sentence
    // and takes a capital, while the second span in the same row stays lower case. The Polish row
    // shows that an opening bracket does not start a sentence.
    const NameCase names[] = {
        {"fr", "Je débute complètement en <span class=\"originalLngName\">originalLngName</span>", "Anglais",
         "Je débute complètement en anglais"},
        {"fr", "<span class=\"originalLngName\">originalLngName</span> : quel est ton niveau ?", "Anglais", "Anglais : quel est ton niveau ?"},
        {"fr", "Bien. <span class=\"originalLngName\">x</span> ou <span class=\"originalLngName\">x</span> ?", "anglais",
         "Bien. Anglais ou anglais ?"},
        {"es", "Empiezo <span class=\"originalLngName\">originalLngName</span> desde cero", "Inglés", "Empiezo inglés desde cero"},
        {"it", "Conosco qualche parola di <span class=\"originalLngName\">x</span>", "Inglese", "Conosco qualche parola di inglese"},
        {"pt", "Sei algumas palavras de <span class=\"originalLngName\">x</span>", "Inglês", "Sei algumas palavras de inglês"},
        {"pl", "Znam kilka słów (<span class=\"originalLngName\">x</span>)", "Angielski", "Znam kilka słów (angielski)"},
        {"de", "Ich kenne ein paar Wörter <span class=\"originalLngName\">x</span>", "Englisch", "Ich kenne ein paar Wörter Englisch"},
        {"en", "I know a few words of <span class=\"originalLngName\">x</span>", "French", "I know a few words of French"},
    };
    for (const NameCase &c : names) {
        const auto texts = lookupAppLocalizations(QString::fromLatin1(c.ui));
        EXPECT_EQ(withLearningLanguage(*texts, QString::fromUtf8(c.html), QString::fromUtf8(c.title)), QString::fromUtf8(c.text)) << c.html;
    }

    // The code en lists seven objectives in this order, ending with sanvo and all; the other codes
    // checked have no sanvo.
    EXPECT_EQ(onboardingObjectives(QStringLiteral("en")), QStringList({"travel", "speak", "business", "study", "exam", "sanvo", "all"}));
    for (const char *language : {"fr", "es", "de", "ja"})
        EXPECT_FALSE(onboardingObjectives(QString::fromLatin1(language)).contains(QStringLiteral("sanvo"))) << language;
    // sanvo shares the study icon, and "all" uses the varied icon.
    EXPECT_EQ(objectiveIconAsset(QStringLiteral("sanvo")), "assets/icons/onboarding/ic_objective_study.png");
    EXPECT_EQ(objectiveIconAsset(QStringLiteral("all")), "assets/icons/onboarding/ic_objective_varied.png");
}

// A model made without the application (a preview) shows English texts: the interface language
// it highlights and flags is English too, never another language.
TEST(OnboardingWizardRules, WithoutAnApplicationTheInterfaceLanguageIsTheTextsOne)
{
    OnboardingScreenModel wizard;
    // A model built with no parent and no container shows the English flag.
    EXPECT_EQ(wizard.uiFlag(), "qrc:/" + targetLanguageFlagAsset(QStringLiteral("en")));
    std::vector<QString> current;
    // Exactly one pill, English, is marked current.
    for (const auto &pill : wizard.uiLanguageSheet()->pillList())
        if (pill.current)
            current.push_back(pill.code);
    EXPECT_EQ(current, std::vector<QString>{QStringLiteral("en")});
    EXPECT_EQ(wizard.uiLanguageSheet()->pillList().front().code, QStringLiteral("en")) << "inserted first: English courses do not offer it";

    // A bare sheet of the interface kind marks no pill as current.
    LanguageSheetModel sheet;
    sheet.setKind(LanguageSheetModel::InterfaceLanguage);
    for (const auto &pill : sheet.pillList())
        EXPECT_FALSE(pill.current) << pill.code.toStdString();
}

TEST(OnboardingWizardRules, AccountCreationErrorText)
{
    const AppLocalizationsEn en;
    // A 409 from registration maps to the account-creation failure text.
    EXPECT_EQ(accountCreationErrorText(en, std::make_exception_ptr(RegistrationException(QStringLiteral("409")))), en.text<"unableCreateServerAccount">());
    // No answer at all: the connection is missing, the servers are not to blame.
    RegistrationException unanswered(QStringLiteral("Réseau indisponible"));
    unanswered.markConnectionFailed();
    // Marked as a connection failure, the same exception type maps to the network text instead.
    EXPECT_EQ(accountCreationErrorText(en, std::make_exception_ptr(unanswered)), en.text<"syncFailNetworkDescription">());
    const auto failure = std::make_exception_ptr(SyncFailure(sync_codes::koAuth, QStringLiteral("bad")));
    // Synchronisation failures, and no error at all, use the same text as the sync error screen.
    EXPECT_EQ(accountCreationErrorText(en, failure), syncErrorText(failure, en));
    EXPECT_EQ(accountCreationErrorText(en, nullptr), syncErrorText(nullptr, en));
}

// --- the wizard's screen model -------------------------------------------------------------

namespace {

class WizardNotifications : public Notifications {
public:
    // The answer is recorded before the possible throw, so a refused answer still shows up in
    // answers.
    QCoro::Task<void> setActivated(bool enabled) override
    {
        answers.push_back(enabled);
        if (refuse)
            throw PlatformError(QStringLiteral("denied"), QStringLiteral("no notification service"));
        co_return;
    }
    QCoro::Task<void> refresh(bool) override { co_return; }
    std::vector<bool> answers;
    bool refuse = false;
};

// A controller whose state a test sets, as a failed synchronisation leaves it.
class WizardSyncController : public SyncController {
public:
    void failWith(std::exception_ptr error) { setState(SyncControllerState::failed(std::move(error), {})); }
};

// Records every onboarding step and objective logged, in order.
struct WizardAnalytics : Analytics {
    void logOnboardingStep(int step) override { steps.push_back(step); }
    void logObjectiveSelected(const QString &objective) override { objectives << objective; }
    std::vector<int> steps;
    QStringList objectives;
};

// What the fake account actions were asked and will answer.
struct WizardAccountScript {
    QStringList calls;
    // Further fields: registration may throw to simulate a refusal, loginOk is the sign-in answer,
    // and apple is the outcome and optional error returned by the identity-provider sign-in.
    std::optional<bool> exists = true; // none: the check throws
    std::function<OnboardingAccountActions::SetupOutcome()> registration = [] { return OnboardingAccountActions::SetupOutcome::created; };
    bool loginOk = true;
    OnboardingAccountActions::AppleResult apple{OnboardingAccountActions::AppleOutcome::created, nullptr};
};

// Every action captures the shared script, so a test can change answers after the container has
// taken the actions.
OnboardingAccountActions wizardFakeActions(std::shared_ptr<WizardAccountScript> s)
{
    OnboardingAccountActions a;
    a.accountExists = [s](QString email) -> QCoro::Task<bool> {
        s->calls << "exists " + email;
        if (!s->exists)
            throw PasswordResetException(QStringLiteral("down"));
        co_return *s->exists;
    };
    a.registerAndSync = [s](QString email, QString firstName, bool newsletter, QString password) -> QCoro::Task<OnboardingAccountActions::SetupOutcome> {
        // Written as one line per call, with the newsletter choice spelled news or nonews, so the
        // call lists can be compared as text.
        s->calls << QStringLiteral("register %1 %2 %3 %4").arg(email, firstName, newsletter ? "news" : "nonews", password);
        co_return s->registration();
    };
    a.loginWithAccountLanguage = [s](QString email, QString password) -> QCoro::Task<bool> {
        s->calls << "login " + email + " " + password;
        co_return s->loginOk;
    };
    a.signInWithApple = [s](std::optional<Course> course, std::optional<bool> newsletter) -> QCoro::Task<OnboardingAccountActions::AppleResult> {
        // Writes "-" for an absent course or newsletter choice; sign-in from the login view passes
        // neither.
        s->calls << QStringLiteral("apple %1 %2").arg(course ? course->code() : "-", newsletter ? (*newsletter ? "news" : "nonews") : "-");
        co_return s->apple;
    };
    // Gives a fixed text whatever the locale, and tells only whether an error was given.
    a.appleSignInErrorText = [](std::exception_ptr error, const AppLocalizations &) {
        return error ? QStringLiteral("apple error") : QStringLiteral("apple no error");
    };
    a.showPasswordResetDialog = [s](QString email) { s->calls << "reset " + email; };
    return a;
}

class WizardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Content downloads meet a closed port: a course other than the current one fails.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        contentStore = QStringLiteral("http://127.0.0.1:%1/ios").arg(port);
        // The fake timers are installed before the container and the model exist, so all their
        // timers are fake.
        Timers::setInstance(timers);
        // The haptics recorder is a singleton that outlives tests, so it is emptied here.
        TolvaHaptics::instance().clear();

        std::vector<Override> overrides;
        overrides.push_back(appRouterOverride());
        overrides.push_back(databaseHolderProvider.overrideWith([db = course.db] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(settingsRepositoryProvider.overrideWithValue(settings));
        overrides.push_back(globalParamStoreProvider.overrideWithValue(store));
        overrides.push_back(analyticsProvider.overrideWithValue(AnalyticsPtr(analytics)));
        overrides.push_back(notificationsProvider.overrideWith([] { return std::make_unique<WizardNotifications>(); }));
        // The autostart files go to the temporary directory. The agent path is read from the
        // member when the provider is built, so a test can blank it and invalidate the provider.
        overrides.push_back(reminderAutostartProvider.overrideWith([this](Ref &) {
            return ReminderAutostart{supportDir.filePath(QStringLiteral("autostart.desktop")), agentProgram,
                                     supportDir.filePath(QStringLiteral("reminders_consent"))};
        }));
        overrides.push_back(syncControllerProvider.overrideWith([] { return std::make_unique<WizardSyncController>(); }));
        overrides.push_back(onboardingAccountActionsProvider.overrideWithValue(wizardFakeActions(script)));
        overrides.push_back(attributionServiceProvider.overrideWith([a = attribution](Ref &) { return a; }));
        // No legacy database is ever found for any course.
        overrides.push_back(legacyTolvaDbFinderProvider.overrideWithValue(LegacyFinder([](const Course &) { return QStringList(); })));
        const QString support = supportDir.path();
        // The store address is read through the captured fixture on every use, so a test may point
        // contentStore at another server after SetUp.
        overrides.push_back(languageContentCacheProvider.overrideWithValue(std::make_shared<LanguageContentCache>(
            [](QUrl url, DownloadProgress progress, qint64 limit) { return downloadContent(std::move(url), std::move(progress), limit); },
            [support] { return support; }, [this] { return contentStore; })));
        c = std::make_unique<ProviderContainer>(std::move(overrides));
        // French interface, English course and a default privacy choice are set before the model
        // is built, which happens last.
        c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        c->readNotifier(courseProvider).set(Course("en"));
        c->readNotifier(privacyProvider).set(PrivacyChoice{});
        wizard = std::make_unique<OnboardingScreenModel>(nullptr, c.get());
    }
    void TearDown() override
    {
        // The model goes before the container it reads from, and the timers are cleared last.
        wizard.reset();
        c.reset();
        Timers::setInstance(nullptr);
    }

    std::optional<QString> variable(const QString &name) { return test::await(settings->getVariable(name)); }
    // Delivers pending events, waits for the last course switch to finish, then delivers whatever
    // finishing it posted.
    void settle()
    {
        test::processEvents();
        test::await(wizard->targetLanguage()->lastCourseSwitch().wait());
        test::processEvents();
    }
    // -1 when the key is absent; chooseObjective passes that straight to the model.
    int rowOf(const std::vector<OnboardingRowsModel::Row> &rows, const QString &key)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].key == key)
                return int(i);
        }
        return -1;
    }
    int tileOf(const QString &code)
    {
        const auto &tiles = wizard->targetLanguage()->tileList();
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].code == code)
                return int(i);
        }
        return -1;
    }
    // Picks the objective row by its key, so the test does not depend on row order.
    void chooseObjective(const QString &key) { wizard->chooseObjective(rowOf(wizard->motivation()->rowList(), key)); }
    // Walks the question pages with the given answers up to the account page.
    void walkToAccount()
    {
        wizard->next();
        wizard->selectCourse(tileOf(QStringLiteral("en")));
        chooseObjective(QStringLiteral("travel"));
        settle();
        wizard->next();
        wizard->chooseDailyTime(1);
        wizard->chooseLevel(3);
        wizard->next();
        wizard->next();
        settle();
    }
    std::shared_ptr<const AppLocalizations> texts() { return c->read(appLocalizationsProvider); }
    // Throws std::bad_cast if the container's notifications are not the fake.
    WizardNotifications &notifications() { return dynamic_cast<WizardNotifications &>(c->readNotifier(notificationsProvider)); }

    test::CourseDb course;
    QTemporaryDir supportDir;
    // A non-empty agent path means the reminder agent is present; one test blanks it to mean the
    // agent is missing.
    QString agentProgram = QStringLiteral("/opt/quendrel/bin/quendrel-reminders");
    SettingsRepositoryPtr settings = std::make_shared<SettingsRepository>(course.db);
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<WizardAnalytics> analytics = std::make_shared<WizardAnalytics>();
    std::shared_ptr<WizardAccountScript> script = std::make_shared<WizardAccountScript>();
    // The learner allowed advertising measurement.
    std::shared_ptr<LocalAttributionClient> attributionClient = std::make_shared<LocalAttributionClient>();
    // The consent callback always answers with the same choice.
    std::shared_ptr<AttributionService> attribution = std::make_shared<AttributionService>(
        attributionClient, [] { return std::optional<PrivacyChoice>(PrivacyChoice{true, true, false, {}}); });
    std::unique_ptr<ProviderContainer> c;
    std::unique_ptr<OnboardingScreenModel> wizard;
    // The content store that the language switch downloads from.
    QString contentStore;
};

} // namespace

TEST_F(WizardFixture, PagesInOrderWithTheirProgressAndTheChoicesStoredOnTheAccountPage)
{
    EXPECT_EQ(wizard->page(), 0);
    EXPECT_FALSE(wizard->topBarShown());
    walkToAccount();
    EXPECT_EQ(wizard->page(), onboarding_pages::account);
    // One step logged for each page reached, 0 to 7.
    EXPECT_EQ(analytics->steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(analytics->objectives, QStringList{"travel"});
    EXPECT_TRUE(wizard->targetLanguage()->courseChosen());
    EXPECT_EQ(wizard->dailyTime()->minutesOrNone(), 10);
    EXPECT_EQ(wizard->levelPage()->levelOrNone(), 6);
    EXPECT_DOUBLE_EQ(wizard->progress(), onboardingProgress(onboarding_pages::account, OnboardingAccountStep::form));
    // Level 6 is recapped as B1, and the 10 minutes with the localized unit.
    EXPECT_EQ(wizard->recapLevel(), "B1");
    EXPECT_EQ(wizard->recapEngagement(), "10 " + texts()->text<"minPerDayUnit">());
    // Shown once on the account page: level, minutes and objective are written at once.
    ASSERT_TRUE(test::processUntil([&] { return variable(settings_keys::learningObjective).has_value(); }));
    EXPECT_EQ(variable(settings_keys::level), "6");
    EXPECT_EQ(variable(QStringLiteral("timeToSpendForDay")), "10");
    EXPECT_EQ(variable(settings_keys::learningObjective), "travel");
    // wizard-shown stays unset until the wizard finishes.
    EXPECT_EQ(variable(QStringLiteral("wizard-shown")), std::nullopt);

    // Back walks the pages one by one.
    wizard->back();
    EXPECT_EQ(wizard->page(), onboarding_pages::whyDifferent);
    // Going back slides, and the bar returns to page 7's 8/9.
    EXPECT_TRUE(wizard->pageAnimated());
    EXPECT_DOUBLE_EQ(wizard->progress(), 8.0 / 9);
}

TEST_F(WizardFixture, BackFromTheLoginViewReturnsWhereItWasOpened)
{
    // From the welcome page: back leaves page 8 for the welcome page, without sliding.
    wizard->openLogin();
    EXPECT_EQ(wizard->page(), onboarding_pages::account);
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Login);
    EXPECT_FALSE(wizard->pageAnimated());
    // Before any course choice the coach is the default avatar; after choosing English it is the
    // English coach.
    EXPECT_EQ(wizard->languageCoach(), "qrc:/assets/illustrations/coach_avatar_default.png") << "no course chosen: no language's coach";
    wizard->back();
    EXPECT_EQ(wizard->page(), onboarding_pages::welcome);
    EXPECT_FALSE(wizard->pageAnimated());
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);

    // From the account form: back shows the form again on page 8.
    walkToAccount();
    wizard->openLogin();
    EXPECT_EQ(wizard->languageCoach(), "qrc:/assets/illustrations/coach_en.png") << "the chosen course's coach";
    wizard->back();
    EXPECT_EQ(wizard->page(), onboarding_pages::account);
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);
    // From the login view opened over the form, the leading action is back.
    EXPECT_EQ(wizard->leadingAction(), "back");
}

TEST_F(WizardFixture, SpecialisedCourseIsOfferedOncePerWizard)
{
    QSignalSpy offers(wizard.get(), &OnboardingScreenModel::courseOfferRequested);
    wizard->next();
    wizard->selectCourse(tileOf(QStringLiteral("en")));
    chooseObjective(QStringLiteral("business"));
    // The offer signal carries the specialised course's label, and the page waits for the answer.
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0][0].toString(), courseLabel(*texts(), Course("en", "varco")));
    EXPECT_EQ(wizard->page(), onboarding_pages::motivation) << "the page waits for the answer";
    wizard->answerCourseOffer(QVariant()); // dismissed: as no
    test::processEvents();
    EXPECT_EQ(wizard->page(), onboarding_pages::reassurance);
    EXPECT_EQ(wizard->targetLanguage()->courseCode(), "en");

    // The declined offer is not made again: straight to the next page.
    wizard->back();
    chooseObjective(QStringLiteral("business"));
    test::processEvents();
    EXPECT_EQ(offers.size(), 1);
    EXPECT_EQ(wizard->page(), onboarding_pages::reassurance);

    // The medical offer is another course: asked once, and yes chooses it.
    wizard->back();
    chooseObjective(QStringLiteral("sanvo"));
    ASSERT_EQ(offers.size(), 2);
    wizard->answerCourseOffer(true);
    settle();
    // Accepting switches the course to en-sanvo, and the objective rows are still filled in after
    // the switch.
    EXPECT_EQ(wizard->targetLanguage()->courseCode(), "en-sanvo");
    EXPECT_EQ(wizard->page(), onboarding_pages::reassurance);
    EXPECT_FALSE(wizard->motivation()->rowList().empty());
}

TEST_F(WizardFixture, AccountFormChecksInOrderAndAsksAboutTheNewsletterOnce)
{
    walkToAccount();
    const auto t = texts();
    struct Case {
        const char *email;
        const char *password;
        QString error;
    };
    // Checks run in this order: both fields required, where blank spaces count as missing; then
    // the email's format; then a password length of at least four.
    const Case cases[] = {
        {"", "secret", t->text<"accountFieldsRequired">()},
        {"a@b.c", "", t->text<"accountFieldsRequired">()},
        {"   ", "abc", t->text<"accountFieldsRequired">()},
        {"a@b", "ab", t->text<"invalidEmail">()},
        {"a b@c.de", "abcd", t->text<"invalidEmail">()},
        {"a@b.cd", "abc", t->text<"passwordTooShort">()},
    };
    for (const auto &k : cases) {
        wizard->submitAccountForm(QStringLiteral("Ana"), QString::fromUtf8(k.email), QString::fromUtf8(k.password));
        test::processEvents();
        EXPECT_EQ(wizard->errorText(), k.error) << k.email << " / " << k.password;
    }
    // Invalid forms reach none of the account actions.
    EXPECT_TRUE(script->calls.isEmpty());

    // A valid form without the box asks once; closing the sheet stops the submission.
    QSignalSpy sheets(wizard.get(), &OnboardingScreenModel::newsletterSheetRequested);
    // The email is trimmed but keeps its case, as the register line below shows.
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("  Ana@Mail.example  "), QStringLiteral("abcd"));
    ASSERT_EQ(sheets.size(), 1);
    wizard->answerNewsletterSheet(OnboardingScreenModel::NewsletterClosed);
    test::processEvents();
    // Closing the newsletter sheet cancels the submission outright and leaves the model not busy.
    EXPECT_TRUE(script->calls.isEmpty());
    EXPECT_FALSE(wizard->busy());

    // The next submission goes on without asking again.
    script->registration = [] { throw RegistrationException(QStringLiteral("refused")); return OnboardingAccountActions::SetupOutcome::created; };
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("  Ana@Mail.example  "), QStringLiteral("abcd"));
    test::processEvents();
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_EQ(script->calls, QStringList{"register Ana@Mail.example Ana nonews abcd"});
    EXPECT_EQ(wizard->errorText(), t->text<"unableCreateServerAccount">());
    EXPECT_FALSE(wizard->busy());
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);
}

TEST_F(WizardFixture, NewsletterSheetCanTickTheBox)
{
    walkToAccount();
    QSignalSpy sheets(wizard.get(), &OnboardingScreenModel::newsletterSheetRequested);
    wizard->submitAccountForm(QStringLiteral("Léa"), QStringLiteral("lea@mail.example"), QStringLiteral("abcd"));
    ASSERT_EQ(sheets.size(), 1);
    wizard->answerNewsletterSheet(OnboardingScreenModel::NewsletterActivate);
    test::processEvents();
    // Answering "activate" ticks the box and registers with news.
    EXPECT_TRUE(wizard->newsletter());
    EXPECT_EQ(script->calls, QStringList{"register lea@mail.example Léa news abcd"});
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);
    EXPECT_TRUE(wizard->accountCreated());
    EXPECT_TRUE(attribution->started());
    ASSERT_EQ(attributionClient->events.size(), 1u);
    // A registration sends exactly one attribution event.
    EXPECT_EQ(attributionClient->events[0].first, "af_complete_registration");
    EXPECT_EQ(attributionClient->events[0].second.dump(), R"({"af_event_value":"account_signup"})");
    // On the reminder question there is no leading action, and back leaves the step unchanged.
    EXPECT_EQ(wizard->leadingAction(), "");
    wizard->back();
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications) << "back never leaves the reminder question";
}

TEST_F(WizardFixture, TakenEmailOpensTheLoginViewFilledIn)
{
    walkToAccount();
    wizard->setNewsletter(true);
    script->registration = [] { return OnboardingAccountActions::SetupOutcome::alreadyExists; };
    QSignalSpy sheets(wizard.get(), &OnboardingScreenModel::newsletterSheetRequested);
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("ana@mail.example"), QStringLiteral("abcd"));
    test::processEvents();
    EXPECT_EQ(sheets.size(), 0) << "a ticked box needs no question";
    // An address that already exists opens the login view filled in with what was typed, and back
    // returns to the form.
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Login);
    EXPECT_EQ(wizard->prefilledEmail(), "ana@mail.example");
    EXPECT_EQ(wizard->prefilledPassword(), "abcd");
    EXPECT_TRUE(wizard->accountExisted());
    wizard->back();
    EXPECT_EQ(wizard->page(), onboarding_pages::account);
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);
}

TEST_F(WizardFixture, UnavailableCourseStopsAccountCreation)
{
    wizard->next();
    wizard->selectCourse(tileOf(QStringLiteral("es")));
    settle();
    // The switch to Spanish fails on the closed port, the course stays English, and the wizard
    // still moves on.
    EXPECT_EQ(wizard->page(), onboarding_pages::motivation) << "a failed switch does not hold the wizard";
    EXPECT_EQ(c->read(courseProvider), Course("en"));
    wizard->setNewsletter(true);
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("ana@mail.example"), QStringLiteral("abcd"));
    test::processEvents();
    ASSERT_TRUE(test::processUntil([&] { return !wizard->busy(); }));
    // The submission reports the missing connection for the Spanish course and calls no account
    // action.
    EXPECT_EQ(wizard->errorText(), texts()->text<"needConnectionForCourse">(courseLabel(*texts(), Course("es"))));
    EXPECT_FALSE(wizard->busy());
    EXPECT_TRUE(script->calls.isEmpty());
}

// The services answer that they have no content for the chosen course: the form names the
// course, the log says why the account was not created, and choosing another course clears
// the error before the learner comes back to the form.
TEST_F(WizardFixture, CourseMissingOnTheServerIsNamedLoggedAndClearedByAnotherChoice)
{
    // An empty local store answers every file with "not found".
    test::LocalContentStore store; // no files: every content file is "not found"
    ASSERT_TRUE(store.listen());
    contentStore = store.url(QStringLiteral("/ios"));
    LogCapture log;

    wizard->next();
    wizard->selectCourse(tileOf(QStringLiteral("es")));
    settle();
    while (wizard->page() < onboarding_pages::account)
        wizard->next();
    wizard->setNewsletter(true);
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("ana@mail.example"), QStringLiteral("abcd"));
    // The loop waits for both conditions, because busy may end before the error text is set.
    ASSERT_TRUE(test::processUntil([&] { return !wizard->busy() && !wizard->errorText().isEmpty(); }));
    EXPECT_EQ(wizard->errorText(), texts()->text<"courseNotOnServer">(courseLabel(*texts(), Course("es"))));
    EXPECT_TRUE(script->calls.isEmpty());
    const auto warnings = log.withTag(QStringLiteral("onboarding"));
    // Exactly one warning, under the onboarding tag, naming the course code and the 404.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    EXPECT_TRUE(warnings[0].message.contains(QStringLiteral("es"))) << warnings[0].message.toStdString();
    EXPECT_TRUE(warnings[0].message.contains(QStringLiteral("404"))) << warnings[0].message.toStdString();

    while (wizard->page() > onboarding_pages::targetLanguage)
        wizard->back();
    wizard->selectCourse(tileOf(QStringLiteral("en")));
    settle();
    // Choosing another course clears the error, and it stays cleared back on the form.
    EXPECT_EQ(wizard->errorText(), QString()) << "another course: the old error goes";
    while (wizard->page() < onboarding_pages::account)
        wizard->next();
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);
    EXPECT_EQ(wizard->errorText(), QString());
}

// The services created the account and went away before its first synchronisation: the
// device recorded the account and the end of onboarding, so the wizard goes on to the home
// instead of holding the learner on an error that no retry can clear offline. A creation
// that recorded nothing still shows its error.
TEST_F(WizardFixture, AnAccountRecordedBeforeItsFirstSynchronisationFailedEndsTheWizard)
{
    walkToAccount();
    script->registration = []() -> OnboardingAccountActions::SetupOutcome {
        throw RegistrationException(QStringLiteral("network"));
    };
    wizard->setNewsletter(true);
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("ana@mail.example"), QStringLiteral("abcd"));
    ASSERT_TRUE(test::processUntil([&] { return !wizard->busy(); }));
    // With nothing recorded on the device, the thrown registration leaves the form with an error.
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Form);
    EXPECT_FALSE(wizard->errorText().isEmpty()) << "nothing recorded: the creation failed";

    // The store now holds the account's email and the finished onboarding, as a creation that
    // succeeded would have left them.
    test::await(store->setAccountEmail(QStringLiteral("ana@mail.example")));
    test::await(OnboardingKeys(*store).markOnboardingDone());
    LogCapture log;
    // Registration still throws and the address differs in case, yet the wizard moves on to the
    // reminder question and logs once.
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("Ana@Mail.example"), QStringLiteral("abcd"));
    ASSERT_TRUE(test::processUntil([&] { return wizard->accountStep() == OnboardingScreenModel::Notifications; }));
    EXPECT_EQ(wizard->errorText(), QString());
    EXPECT_EQ(log.withTag(QStringLiteral("onboarding")).size(), 1u);
}

TEST_F(WizardFixture, LoginView)
{
    const auto t = texts();
    wizard->openLogin();
    // A blank address after trimming counts as missing.
    wizard->submitLogin(QStringLiteral(" "), QStringLiteral("pw"));
    test::processEvents();
    EXPECT_EQ(wizard->errorText(), t->text<"accountFieldsRequired">());

    // No account for the address: no sign-in.
    script->exists = false;
    wizard->submitLogin(QStringLiteral(" Ana@Mail.Example "), QStringLiteral("pw"));
    test::processEvents();
    // The existence check receives the trimmed, lower-cased address.
    EXPECT_EQ(script->calls, QStringList{"exists ana@mail.example"});
    EXPECT_EQ(wizard->errorText(), t->text<"noAccountForEmail">());

    // A failed check still tries; a failed sign-in shows the controller's error.
    script->calls.clear();
    // With exists empty the check throws; the wizard still signs in, with the address exactly as
    // typed.
    script->exists.reset();
    script->loginOk = false;
    auto &sync = dynamic_cast<WizardSyncController &>(c->readNotifier(syncControllerProvider));
    const auto failure = std::make_exception_ptr(SyncFailure(sync_codes::koAuth, QStringLiteral("wrong")));
    sync.failWith(failure);
    wizard->submitLogin(QStringLiteral("Ana@Mail.Example"), QStringLiteral("pw"));
    test::processEvents();
    EXPECT_EQ(script->calls, QStringList({"exists ana@mail.example", "login Ana@Mail.Example pw"}));
    // A failed sign-in shows the controller's error text and leaves the model not busy.
    EXPECT_EQ(wizard->errorText(), syncErrorText(failure, *t));
    EXPECT_FALSE(wizard->busy());
    // The form shows what was typed again after the failure.
    EXPECT_EQ(wizard->prefilledEmail(), "Ana@Mail.Example");
    EXPECT_EQ(wizard->prefilledPassword(), "pw");

    script->loginOk = true;
    wizard->submitLogin(QStringLiteral("ana@mail.example"), QStringLiteral("pw"));
    test::processEvents();
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);
    // A sign-in does not count as account creation and sends no attribution event.
    EXPECT_FALSE(wizard->accountCreated());
    EXPECT_TRUE(attributionClient->events.empty()) << "a sign-in is no registration";

    wizard->openPasswordReset(QStringLiteral("ana@mail.example"));
    EXPECT_EQ(script->calls.last(), "reset ana@mail.example");
}

TEST_F(WizardFixture, IdentityProviderOutcomes)
{
    using O = OnboardingAccountActions::AppleOutcome;
    struct Case {
        bool fromForm;
        O outcome;
        OnboardingScreenModel::AccountStep step;
        bool created;
        QString error;
        QString call;
    };
    // From the form, the call passes the English course and the newsletter; from login it passes
    // neither. created and restored reach the reminder question, and canceled stays on the form
    // with no error. failed shows the provider's error text. courseUnavailable shows the
    // connection text on the form, but stays silently on the login view.
    const Case cases[] = {
        {true, O::created, OnboardingScreenModel::Notifications, true, {}, "apple en news"},
        {true, O::restored, OnboardingScreenModel::Notifications, false, {}, "apple en news"},
        {true, O::canceled, OnboardingScreenModel::Form, true, {}, "apple en news"},
        {true, O::failed, OnboardingScreenModel::Form, true, "apple error", "apple en news"},
        {true, O::courseUnavailable, OnboardingScreenModel::Form, true, texts()->text<"needConnectionForCourse">(courseLabel(*texts(), Course("en"))), "apple en news"},
        {false, O::created, OnboardingScreenModel::Notifications, true, {}, "apple - -"},
        {false, O::restored, OnboardingScreenModel::Notifications, false, {}, "apple - -"},
        {false, O::courseUnavailable, OnboardingScreenModel::Login, true, {}, "apple - -"},
    };
    for (const auto &k : cases) {
        // A fresh model for each case over the same container, so no state from one case reaches
        // the next.
        wizard = std::make_unique<OnboardingScreenModel>(nullptr, c.get());
        script->calls.clear();
        script->apple = {k.outcome, k.outcome == O::failed ? std::make_exception_ptr(TolvaError(QStringLiteral("x"))) : nullptr};
        if (k.fromForm) {
            walkToAccount();
            wizard->setNewsletter(true);
            wizard->signInWithAppleFromForm();
        } else {
            wizard->openLogin();
            wizard->signInWithAppleFromLogin();
        }
        test::processEvents();
        SCOPED_TRACE(testing::Message() << k.fromForm << " " << int(k.outcome));
        EXPECT_EQ(script->calls, QStringList{k.call});
        EXPECT_EQ(wizard->accountStep(), k.step);
        EXPECT_EQ(wizard->accountCreated(), k.created);
        EXPECT_EQ(wizard->errorText(), k.error);
        // Busy may last only on the reminder question.
        EXPECT_FALSE(wizard->busy() && k.step != OnboardingScreenModel::Notifications);
    }
}

TEST_F(WizardFixture, ReminderQuestionSuccessPatternAndFinish)
{
    walkToAccount();
    wizard->setNewsletter(true);
    wizard->submitAccountForm(QStringLiteral("Ana"), QStringLiteral("ana@mail.example"), QStringLiteral("abcd"));
    test::processEvents();
    ASSERT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);

    TolvaHaptics::instance().clear();
    wizard->answerNotifications(false);
    // The second answer arrives while the first is still running and is dropped, so only false
    // reaches the notifications.
    wizard->answerNotifications(true); // ignored while the first answer runs
    test::processEvents();
    EXPECT_EQ(notifications().answers, std::vector<bool>{false});
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Success);
    EXPECT_DOUBLE_EQ(wizard->progress(), 1.0);
    EXPECT_EQ(wizard->leadingAction(), "close");

    // The pattern plays beat by beat on the timers.
    for (const qint64 gap : {120, 80, 140, 110, 80, 140, 90, 110, 70, 70}) {
        timers->advance(gap);
        test::processEvents();
    }
    // Waits for the pattern's task, so every beat has played before the names are compared.
    test::await(wizard->successView()->hapticPattern().wait());
    EXPECT_EQ(TolvaHaptics::instance().callNames(),
              QStringList({"flip", "heavy", "retry", "flip", "heavy", "retry", "flip", "retry", "heavy", "flip", "flip", "retry"}))
        << "the answer's light impact, then the eleven beats";

    auto router = c->read(appRouterProvider);
    router->go(QStringLiteral("/onboarding"));
    // The second call is ignored while the first is finishing, and the router ends on "/".
    wizard->done();
    wizard->done(); // a second press while finishing does nothing more
    ASSERT_TRUE(test::processUntil([&] { return router->path() == u"/"; }));
    // Finishing writes wizard-shown, keeps the level, and marks onboarding done in both the
    // provider and the device store.
    EXPECT_EQ(variable(QStringLiteral("wizard-shown")), "true");
    EXPECT_EQ(variable(settings_keys::level), "6");
    EXPECT_TRUE(c->read(onboardingDoneProvider));
    EXPECT_EQ(test::await(OnboardingKeys(*store).onboardingDone()), true);
    EXPECT_EQ(router->path(), "/");
}

TEST_F(WizardFixture, AReminderAnswerThatFailsEndsBusyAndCanBeGivenAgain)
{
    wizard->openLogin();
    wizard->submitLogin(QStringLiteral("ana@mail.example"), QStringLiteral("pw"));
    test::processEvents();
    ASSERT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);
    notifications().refuse = true;
    LogCapture logs;
    wizard->answerNotifications(true);
    // The refusal ends busy, stays on the question and logs under the onboarding tag.
    ASSERT_TRUE(test::processUntil([&] { return !wizard->busy(); })) << "busy for ever after a failure";
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);
    EXPECT_FALSE(logs.withTag(QStringLiteral("onboarding")).empty());

    notifications().refuse = false;
    wizard->answerNotifications(true);
    test::processEvents();
    // Retrying records a second true and reaches the success view.
    EXPECT_EQ(notifications().answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(wizard->accountStep(), OnboardingScreenModel::Success);
}

// Reminders turned on where the reminder agent is missing show only while the application runs:
// the success view says so.
TEST_F(WizardFixture, TheSuccessViewSaysWhenTurnedOnRemindersHaveNoAgent)
{
    struct Case {
        bool agent;
        bool yes;
        bool said;
    };
    // The model says the agent is missing only when reminders were turned on and no agent path is
    // set; answering no never says it.
    for (const Case k : {Case{true, true, false}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "agent " << k.agent << ", answer " << k.yes);
        agentProgram = k.agent ? QStringLiteral("/opt/quendrel/bin/quendrel-reminders") : QString();
        // Invalidating makes the provider rebuild with the new agent path.
        c->invalidate(reminderAutostartProvider);
        wizard = std::make_unique<OnboardingScreenModel>(nullptr, c.get());
        wizard->openLogin();
        wizard->submitLogin(QStringLiteral("ana@mail.example"), QStringLiteral("pw"));
        test::processEvents();
        ASSERT_EQ(wizard->accountStep(), OnboardingScreenModel::Notifications);
        wizard->answerNotifications(k.yes);
        ASSERT_TRUE(test::processUntil([&] { return wizard->accountStep() == OnboardingScreenModel::Success; }));
        EXPECT_EQ(wizard->remindersAgentMissing(), k.said);
    }
}

TEST_F(WizardFixture, FinishingWithoutAnswersWritesNoneOfThem)
{
    wizard->openLogin();
    wizard->submitLogin(QStringLiteral("ana@mail.example"), QStringLiteral("pw"));
    test::processEvents();
    wizard->answerNotifications(true);
    test::processEvents();
    ASSERT_EQ(wizard->accountStep(), OnboardingScreenModel::Success);
    EXPECT_EQ(notifications().answers, std::vector<bool>{true});
    wizard->finish();
    ASSERT_TRUE(test::processUntil([&] { return c->read(onboardingDoneProvider); }));
    EXPECT_EQ(variable(QStringLiteral("wizard-shown")), "true");
    // A sign-in skips the question pages, so finishing writes only wizard-shown and none of the
    // three choices.
    for (const QString &key : {settings_keys::level, QStringLiteral("timeToSpendForDay"), settings_keys::learningObjective})
        EXPECT_EQ(variable(key), std::nullopt) << key.toStdString();
}

TEST_F(WizardFixture, InterfaceLanguageBeforeAnyCourseChoice)
{
    wizard->refreshUiLanguages();
    const auto &pills = wizard->uiLanguageSheet()->pillList();
    ASSERT_FALSE(pills.empty());
    int german = -1;
    for (size_t i = 0; i < pills.size(); ++i) {
        if (pills[i].code == u"de")
            german = int(i);
        // Only French, the fixture's interface language, is marked current.
        EXPECT_EQ(pills[i].current, pills[i].code == u"fr");
    }
    ASSERT_GE(german, 0);
    QSignalSpy closes(wizard.get(), &OnboardingScreenModel::uiSheetCloseRequested);
    wizard->chooseUiLanguage(german);
    test::processEvents();
    // Choosing German changes the locale, stores it in the keychain, closes the sheet once and
    // changes the flag.
    EXPECT_EQ(c->read(appLocaleProvider).name().left(2), "de");
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiLanguage()), "de");
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(wizard->uiFlag(), "qrc:/" + targetLanguageFlagAsset(QStringLiteral("de")));
}

TEST_F(WizardFixture, ObjectiveChoicePageHighlightsNothingWhenNothingIsStored)
{
    // Both a missing objective and an empty stored one highlight no row.
    for (const std::optional<QString> &stored : {std::optional<QString>(), std::optional<QString>(QString())}) {
        if (stored)
            test::await(settings->setVariable(settings_keys::learningObjective, *stored));
        ObjectiveChoiceModel page(nullptr, c.get());
        ASSERT_TRUE(test::processUntil([&] { return page.ready(); }));
        for (const auto &row : page.rowList())
            EXPECT_FALSE(row.current) << row.key.toStdString();
        // Any row is then a new choice.
        QSignalSpy closes(&page, &ObjectiveChoiceModel::closeRequested);
        page.choose(rowOf(page.rowList(), QStringLiteral("travel")));
        ASSERT_TRUE(test::processUntil([&] { return closes.size() == 1; }));
        // A new choice closes the page with true and stores the key.
        EXPECT_TRUE(closes[0][0].toBool());
        EXPECT_EQ(variable(settings_keys::learningObjective), "travel");
        // Resets the stored objective, so the next pass starts from the empty stored value.
        test::await(settings->setVariable(settings_keys::learningObjective, QString()));
    }
}

TEST_F(WizardFixture, ObjectiveChoicePage)
{
    test::await(settings->setVariable(settings_keys::learningObjective, QStringLiteral("travel")));
    ObjectiveChoiceModel page(nullptr, c.get());
    ASSERT_TRUE(test::processUntil([&] { return page.ready(); }));
    QSignalSpy closes(&page, &ObjectiveChoiceModel::closeRequested);
    const auto &rows = page.rowList();
    EXPECT_TRUE(rows[size_t(rowOf(rows, QStringLiteral("travel")))].current);
    EXPECT_NE(rowOf(rows, QStringLiteral("sanvo")), -1) << "English offers the medical objective";

    TolvaHaptics::instance().clear();
    page.choose(rowOf(rows, QStringLiteral("travel")));
    ASSERT_EQ(closes.size(), 1);
    // Choosing the current row closes with false, with no haptic and nothing written.
    EXPECT_FALSE(closes[0][0].toBool());
    EXPECT_EQ(TolvaHaptics::instance().count(), 0);

    page.choose(rowOf(rows, QStringLiteral("exam")));
    ASSERT_TRUE(test::processUntil([&] { return closes.size() == 2; }));
    EXPECT_TRUE(closes[1][0].toBool());
    // Choosing another row closes with true, plays select once and stores exam.
    EXPECT_EQ(TolvaHaptics::instance().callNames(), QStringList{"select"});
    EXPECT_EQ(variable(settings_keys::learningObjective), "exam");

    // The opener pushes the page and answers what it is popped with.
    c->readNotifier(onboardingDoneProvider).set(true);
    auto router = c->read(appRouterProvider);
    router->go(QStringLiteral("/"));
    auto opening = c->read(objectiveChoiceOpenerProvider)();
    test::processEvents();
    ASSERT_NE(router->topPage(), nullptr);
    EXPECT_EQ(router->topPage()->screen, "ObjectiveChoiceScreen");
    router->pop(true);
    // The opener pushes ObjectiveChoiceScreen and resolves with the value the page is popped with,
    // here true.
    EXPECT_EQ(test::await(std::move(opening)), std::optional<bool>(true));
}
