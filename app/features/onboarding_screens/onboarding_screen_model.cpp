/*
 * Builds the wizard's page and view models, forwards their change and completion signals as its
 * own, and moves the page index and the account step. next and back step the page, and setPage
 * clamps it; when the account page shows, setPage stores the answers in the background. The
 * account step picks which form, notifications or success view is shown, and resets the view it
 * enters. An account made ready by either form leads to notifications, then to success, whose
 * finish writes the choices once, marks onboarding done and routes home.
 */
#include "features/onboarding_screens/onboarding_screen_model.h"

#include "core/analytics/analytics.h"
#include "core/async.h"
#include "core/routing/router.h"
#include "features/course_database/settings_repository.h"
#include "design_system/tolva_haptics.h"
#include "features/attribution/attribution_service.h"
#include "features/onboarding/course_catalog.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

OnboardingScreenModel::OnboardingScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // The target page is made first because the objective, time, level, recap, account and sheet
    // models take it to follow its course; the recap also takes the three pages it summarises.
    ProviderContainer *c = containerHandle().data();
    _targetLanguage = new TargetLanguagePageModel(this, c);
    _motivation = new MotivationPageModel(_targetLanguage, this, c);
    _reassurance = new ReassurancePageModel(this, c);
    _dailyTime = new DailyTimePageModel(_targetLanguage, this, c);
    _levelPage = new LevelPageModel(_targetLanguage, this, c);
    _recap = new RecapPageModel(_targetLanguage, _motivation, _dailyTime, _levelPage, this, c);
    _accountForm = new AccountFormModel(_targetLanguage, this, c);
    _loginForm = new LoginFormModel(this, c);
    _notificationsPage = new NotificationsPageModel(this, c);
    _successView = new SuccessViewModel(this);
    _uiLanguageSheet = new UiLanguageSheetModel(_targetLanguage, this, c);

    // The screen reads every page and view through this model: their changes are its own.
    connect(_targetLanguage, &TargetLanguagePageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_motivation, &MotivationPageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_reassurance, &ReassurancePageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_dailyTime, &DailyTimePageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_levelPage, &LevelPageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_recap, &RecapPageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_uiLanguageSheet, &UiLanguageSheetModel::changed, this, &OnboardingScreenModel::changed);
    connect(_notificationsPage, &NotificationsPageModel::changed, this, &OnboardingScreenModel::changed);
    connect(_successView, &SuccessViewModel::changed, this, &OnboardingScreenModel::changed);

    // An answered question page moves on.
    connect(_targetLanguage, &TargetLanguagePageModel::completed, this, &OnboardingScreenModel::next);
    connect(_motivation, &MotivationPageModel::completed, this, &OnboardingScreenModel::next);
    connect(_dailyTime, &DailyTimePageModel::completed, this, &OnboardingScreenModel::next);
    connect(_levelPage, &LevelPageModel::completed, this, &OnboardingScreenModel::next);

    // Dialog and sheet requests from the views are re-emitted so the screen can show them.
    connect(_motivation, &MotivationPageModel::courseOfferRequested, this, &OnboardingScreenModel::courseOfferRequested);
    connect(_accountForm, &AccountFormModel::newsletterSheetRequested, this, &OnboardingScreenModel::newsletterSheetRequested);
    connect(_uiLanguageSheet, &UiLanguageSheetModel::closeRequested, this, &OnboardingScreenModel::uiSheetCloseRequested);
    // An account that already exists sends the learner to login, prefilled with the form's email
    // and password, with the account page as the origin that back returns to.
    connect(_accountForm, &AccountFormModel::accountExists, this, [this](const QString &email, const QString &password) {
        showLogin(onboarding_pages::account, email, password, true);
    });
    // Both forms share the OnboardingAccountView signals, so one loop wires them; accountReady
    // runs detached, with the model held by a QPointer.
    for (OnboardingAccountView *view : {static_cast<OnboardingAccountView *>(_accountForm), static_cast<OnboardingAccountView *>(_loginForm)}) {
        connect(view, &OnboardingAccountView::changed, this, &OnboardingScreenModel::changed);
        connect(view, &OnboardingAccountView::autofillFinished, this, &OnboardingScreenModel::autofillFinished);
        connect(view, &OnboardingAccountView::accountReady, this,
                [this](bool created) { startDetached(runAccountReady(QPointer<OnboardingScreenModel>(this), created)); });
    }
    // A form's error speaks of the course it was for: another choice starts without it.
    connect(_targetLanguage, &TargetLanguagePageModel::courseChanged, this, [this] {
        _accountForm->clearError();
        _loginForm->clearError();
    });
    // Answering notifications ends at success; its finish request calls finish.
    connect(_notificationsPage, &NotificationsPageModel::completed, this, [this] { setStep(OnboardingAccountStep::success); });
    connect(_successView, &SuccessViewModel::finishRequested, this, &OnboardingScreenModel::finish);
}

QString OnboardingScreenModel::leadingAction() const
{
    // Only the account page can show anything other than back.
    if (_page != onboarding_pages::account)
        return QStringLiteral("back");
    switch (_step) {
    case OnboardingAccountStep::notifications:
        return {};
    case OnboardingAccountStep::success:
        return QStringLiteral("close");
    default:
        return QStringLiteral("back");
    }
}

QStringList OnboardingScreenModel::welcomeTaglineParts() const
{
    // The tagline is split at each '*': "Learn *fast* today" gives "Learn ", "fast", " today".
    return modelTexts(*this)->text<"welcomeTagline">().split(QLatin1Char('*'));
}

QString OnboardingScreenModel::languageCoach() const
{
    // Before a course is chosen (the sign-in from the welcome page) the coach is nobody's
    // language's, as on the course choice page.
    return QStringLiteral("qrc:/") + coachAvatarAsset(_targetLanguage->courseChosen() ? _targetLanguage->course().language : QString());
}

OnboardingAccountView *OnboardingScreenModel::shownForm() const
{
    // Only the form and login steps have a form; notifications and success give null, so busy and
    // errorText fall back.
    switch (_step) {
    case OnboardingAccountStep::form:
        return _accountForm;
    case OnboardingAccountStep::login:
        return _loginForm;
    default:
        return nullptr;
    }
}

bool OnboardingScreenModel::busy() const
{
    if (const OnboardingAccountView *form = shownForm())
        return form->busy();
    // With no form shown, busy holds only while the notifications page is working.
    return _step == OnboardingAccountStep::notifications && _notificationsPage->busy();
}

QString OnboardingScreenModel::errorText() const
{
    const OnboardingAccountView *form = shownForm();
    return form ? form->errorText() : QString();
}

// --- page moves ----------------------------------------------------------------------------

void OnboardingScreenModel::setPage(int page, bool animated)
{
    // Out-of-range pages are clamped: next() on the last page asks for count, gets count-1, and
    // the exchange then sees no change and returns without signals, though _pageAnimated is still
    // updated.
    page = std::clamp(page, 0, onboarding_pages::count - 1);
    _pageAnimated = animated;
    if (std::exchange(_page, page) == page)
        return;
    emit pageChanged();
    emit changed();
    // The answers are passed by value, so this write stores them as they are now; without a
    // container nothing is stored.
    if (page == onboarding_pages::account && hasContainer()) {
        // The answers reach storage as soon as the account page shows, and again at the finish.
        const auto settings = read(settingsRepositoryProvider);
        // With no repository the page still changes; only the storing is skipped.
        if (!settings)
            return;
        startDetached([](SettingsRepositoryPtr s, std::optional<int> minutes, std::optional<int> level,
                         std::optional<QString> objective) -> QCoro::Task<void> {
            co_await persistOnboardingChoices(*s, minutes, level, std::move(objective));
        }(settings, _dailyTime->minutes(), _levelPage->level(), _motivation->objective()));
    }
}

void OnboardingScreenModel::setStep(OnboardingAccountStep step)
{
    // Re-entering the same step keeps the view's state, since reset runs only on a change.
    if (_step == step)
        return;
    _step = step;
    // Each view starts with its own fresh state.
    switch (step) {
    case OnboardingAccountStep::form:
        _accountForm->reset();
        break;
    case OnboardingAccountStep::login:
        _loginForm->reset();
        break;
    case OnboardingAccountStep::notifications:
        _notificationsPage->reset();
        break;
    case OnboardingAccountStep::success:
        break;
    }
    _successView->setShown(step == OnboardingAccountStep::success);
    emit changed();
}

void OnboardingScreenModel::next()
{
    TolvaHaptics::instance().flip();
    // The page logged is the one being left, before setPage moves past it.
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logOnboardingStep(_page);
    setPage(_page + 1, true);
}

void OnboardingScreenModel::back()
{
    // Back from login returns to the form, and also to the page login was opened from if that was
    // not the account page, without animation.
    if (_page == onboarding_pages::account) {
        if (_step == OnboardingAccountStep::login) {
            setStep(OnboardingAccountStep::form);
            if (_loginForm->origin() != onboarding_pages::account)
                setPage(_loginForm->origin(), false);
            return;
        }
        // Notifications and success ignore back, so the learner cannot return to the form after
        // the account is ready.
        if (_step == OnboardingAccountStep::notifications || _step == OnboardingAccountStep::success)
            return;
    }
    // The first page has nowhere to go back to.
    if (_page > 0)
        setPage(_page - 1, true);
}

void OnboardingScreenModel::openLogin()
{
    // The current page becomes the origin, so back from login returns here.
    showLogin(_page, std::nullopt, std::nullopt, false);
}

void OnboardingScreenModel::showLogin(int origin, std::optional<QString> email, std::optional<QString> password, bool existed)
{
    // The step is set before open: setStep resets the login form on entering, and would otherwise
    // wipe the email and password that open fills in.
    setStep(OnboardingAccountStep::login);
    _loginForm->open(origin, std::move(email), std::move(password), existed);
    setPage(onboarding_pages::account, false);
}

// --- after the account ---------------------------------------------------------------------

QCoro::Task<void> OnboardingScreenModel::runAccountReady(QPointer<OnboardingScreenModel> self, bool created)
{
    // The step moves to notifications before the attribution service starts, so the learner does
    // not wait on it; the registration event is logged only for a newly created account.
    self->setStep(OnboardingAccountStep::notifications);
    self->_successView->setAccountCreated(created);
    const auto attribution = self->read(attributionServiceProvider);
    if (!attribution)
        co_return;
    co_await attribution->start();
    if (created)
        attribution->logEvent(QStringLiteral("af_complete_registration"),
                              nlohmann::ordered_json{{"af_event_value", "account_signup"}});
}

void OnboardingScreenModel::answerNotifications(bool yes)
{
    // Answers outside the notifications step are ignored.
    if (_step == OnboardingAccountStep::notifications)
        _notificationsPage->answer(yes);
}

void OnboardingScreenModel::showPreview(int page, int step, const QString &errorText)
{
    // Sample answers fill in only from the objective page on, through setters that neither move
    // the wizard on nor store anything.
    if (page >= onboarding_pages::motivation) {
        _motivation->setObjective(QStringLiteral("travel"));
        _dailyTime->setMinutes(10);
        _levelPage->setLevel(2);
    }
    // The step is clamped to the four AccountStep values and written directly, bypassing setStep
    // and setPage, so no view is reset and no answers reach storage.
    _step = OnboardingAccountStep(std::clamp(step, 0, 3));
    // Login with an error text is shown as the account-already-exists case.
    _loginForm->setAccountExisted(_step == OnboardingAccountStep::login && !errorText.isEmpty());
    if (OnboardingAccountView *form = shownForm())
        form->setError(errorText);
    _pageAnimated = false;
    _page = std::clamp(page, 0, onboarding_pages::count - 1);
    emit changed();
    emit pageChanged();
}

void OnboardingScreenModel::finish()
{
    // _finishing blocks a second press while a finish runs; it is cleared again only when the
    // finish fails.
    if (_finishing || !hasContainer())
        return;
    _finishing = true;
    startDetached(runFinish(QPointer<OnboardingScreenModel>(this)));
}

QCoro::Task<void> OnboardingScreenModel::runFinish(QPointer<OnboardingScreenModel> self)
{
    // The container is held by a QPointer so its loss across the awaits can be checked.
    QPointer<ProviderContainer> c(self->containerHandle());
    const auto settings = self->read(settingsRepositoryProvider);
    // Nothing can be written, so _finishing is cleared and another press may try again.
    if (!c || !settings) {
        self->_finishing = false;
        co_return;
    }
    try {
        co_await completeOnboarding(*settings, self->_dailyTime->minutes(), self->_levelPage->level(),
                                    self->_motivation->objective());
        // If the container went away during the write, onboarding is not marked done.
        if (!c)
            co_return;
        co_await c->readNotifier(onboardingDoneProvider).complete();
    } catch (...) {
        // The learner can press again.
        if (self)
            self->_finishing = false;
        throw;
    }
    // Routing goes through the model if it still exists, else through the container, else nowhere;
    // a failure above rethrows before this point, so it never routes home.
    if (const RouterPtr router = self ? self->read(routerProvider) : c ? c->read(routerProvider) : nullptr)
        router->go(QStringLiteral("/"));
}

} // namespace tolva
