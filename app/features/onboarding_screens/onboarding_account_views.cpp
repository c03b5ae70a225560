/*
 * Runs the account page's views. A shared base keeps busy state and error text and runs the
 * identity-provider sign-in; the account form validates its fields, may ask the newsletter
 * question once, makes sure the chosen course is installed and registers; the login view checks
 * that the e-mail has an account and signs in; the notifications view stores the reminder choice;
 * the success view plays a haptic pattern while shown. The long work runs as detached coroutines
 * holding a QPointer that is rechecked after their awaits, and results go back through signals
 * such as accountReady, accountExists and completed.
 */
#include "features/onboarding_screens/onboarding_account_views.h"

#include "features/account/email_address.h"
#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/device_settings/global_param_store.h"
#include "features/product/external_links.h"
#include "design_system/tolva_haptics.h"
#include "features/onboarding/course_catalog.h"
#include "features/languages/language_providers.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notifications.h"
#include "features/onboarding_screens/onboarding_account_actions.h"
#include "features/onboarding_screens/onboarding_question_pages.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_progress.h"
#include "features/sync/sync_result.h"
#include "l10n/app_localizations_provider.h"

#include <QSysInfo>

namespace tolva {

namespace {

// Waits between successive beats, in milliseconds: ten gaps for eleven beats, so no wait follows
// the last beat.
constexpr qint64 kOnboardingPatternGapsMs[] = {120, 80, 140, 110, 80, 140, 90, 110, 70, 70};
const TolvaHaptics::Preset kOnboardingPatternBeats[] = {
    TolvaHaptics::Preset::Heavy, TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Flip, TolvaHaptics::Preset::Heavy,
    TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Heavy,
    TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Retry,
};

// Maps a preset to the matching TolvaHaptics call; a preset outside these four cases plays
// nothing.
void onboardingImpact(TolvaHaptics::Preset preset)
{
    auto &h = TolvaHaptics::instance();
    switch (preset) {
    case TolvaHaptics::Preset::Select:
        h.select();
        break;
    case TolvaHaptics::Preset::Flip:
        h.flip();
        break;
    case TolvaHaptics::Preset::Retry:
        h.retry();
        break;
    case TolvaHaptics::Preset::Heavy:
        h.heavy();
        break;
    }
}

// Account creation needs the course: the text when its switch failed.
QString onboardingCourseUnavailable(const ProviderModel &model, std::exception_ptr error, const Course &course)
{
    const auto texts = modelTexts(model);
    // The course's localized label goes into the text so the learner sees which course failed.
    return courseUnavailableText(error, *texts, courseLabel(*texts, course));
}

// Whether the device holds `email` as its account with onboarding done: what a registration
// records once the server created the account, whatever its first synchronisation gave.
QCoro::Task<bool> accountRecordedOnDevice(QPointer<ProviderContainer> container, QString email)
{
    // A lost container or a missing store reads as not recorded.
    const auto store = container ? container->read(globalParamStoreProvider) : nullptr;
    if (!store)
        co_return false;
    try {
        const auto stored = co_await store->accountEmail();
        // The e-mails compare case-insensitively, so the address typed with other capitals still
        // matches the stored one.
        if (!stored || stored->compare(email, Qt::CaseInsensitive) != 0)
            co_return false;
        const OnboardingKeys onboarding(*store);
        co_return co_await onboarding.onboardingDone();
    } catch (...) {
        co_return false;
    }
}

} // namespace

// --- shared by the form and the login view ------------------------------------------------

void OnboardingAccountView::setError(const QString &text)
{
    _errorText = text;
    emit changed();
}

void OnboardingAccountView::clearError()
{
    // Avoids a changed signal when there is no error to clear.
    if (!_errorText.isEmpty())
        setError({});
}

void OnboardingAccountView::reset()
{
    // Emits no changed signal, unlike startBusy and setError.
    _busy = false;
    _errorText.clear();
}

void OnboardingAccountView::startBusy()
{
    // Clears any earlier error so the view shows only the work in progress.
    _busy = true;
    _errorText.clear();
    emit changed();
}

void OnboardingAccountView::signInThroughIdentity(std::optional<Course> course, std::optional<bool> newsletter)
{
    // A tap while busy is ignored, as is any tap without a container.
    if (!_busy && hasContainer())
        startDetached(runIdentitySignIn(QPointer<OnboardingAccountView>(this), std::move(course), newsletter));
}

QCoro::Task<void> OnboardingAccountView::runIdentitySignIn(QPointer<OnboardingAccountView> self, std::optional<Course> course,
                                                           std::optional<bool> newsletter)
{
    using Outcome = OnboardingAccountActions::AppleOutcome;
    self->startBusy();
    ProviderContainer *c = self->containerHandle();
    const auto actions = c->read(onboardingAccountActionsProvider);
    OnboardingAccountActions::AppleResult result;
    try {
        result = co_await actions.signInWithApple(course, newsletter);
    } catch (...) {
        // An exception from the flow becomes a failed outcome carrying it, so every result goes
        // through the switch below.
        result = {Outcome::failed, std::current_exception()};
    }
    if (!self)
        co_return;
    switch (result.outcome) {
    // Success leaves _busy set; accountReady carries true only for a newly created account.
    case Outcome::created:
    case Outcome::restored:
        emit self->accountReady(result.outcome == Outcome::created);
        co_return;
    case Outcome::canceled:
        self->_busy = false;
        emit self->changed();
        co_return;
    case Outcome::courseUnavailable:
        self->_busy = false;
        // Only the form asked for a course; the login view took the account's.
        if (course)
            self->setError(onboardingCourseUnavailable(*self, c->readNotifier(languageSwitcherProvider).state().errorPtr(), *course));
        else
            emit self->changed();
        co_return;
    case Outcome::failed: {
        self->_busy = false;
        // The controller's error says most; the flow's own error stands in when it has none.
        const auto state = c->read(syncControllerProvider);
        const std::exception_ptr error = state.hasError() ? state.error : result.error;
        // The texts are read from the model after the await, in the interface language current at
        // that moment.
        self->setError(actions.appleSignInErrorText(error, *modelTexts(*self)));
        co_return;
    }
    }
}

// --- account form --------------------------------------------------------------------------

AccountFormModel::AccountFormModel(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : OnboardingAccountView(parent, container)
    , _target(target)
{
}

AccountFormModel::~AccountFormModel()
{
    // A question still open answers "no answer" so that its coroutine ends.
    if (_newsletterAnswer)
        _newsletterAnswer->set(NewsletterClosed);
}

void AccountFormModel::setNewsletter(bool on)
{
    // std::exchange stores the new value and returns the old one, so changed fires only on a real
    // change.
    if (std::exchange(_newsletter, on) != on)
        emit changed();
}

void AccountFormModel::reset()
{
    OnboardingAccountView::reset();
    // Beyond the base reset, forgets the newsletter choice and lets the question be asked again on
    // the next submit.
    _newsletter = false;
    _newsletterSheetShown = false;
}

void AccountFormModel::submit(const QString &firstName, const QString &email, const QString &password)
{
    if (_busy || !hasContainer())
        return;
    // Only the e-mail is trimmed; name and password go on as typed.
    startDetached(runSubmit(QPointer<AccountFormModel>(this), firstName, email.trimmed(), password));
}

void AccountFormModel::answerNewsletterSheet(int answer)
{
    // Only an open question takes the answer; a tap after it closed is dropped.
    if (_newsletterAnswer)
        _newsletterAnswer->set(answer);
}

void AccountFormModel::signInWithApple()
{
    // Without the target page the course falls back to English, the same default the submit uses.
    signInThroughIdentity(_target ? _target->course() : Course(QStringLiteral("en")), _newsletter);
}

void AccountFormModel::openPrivacyPolicy()
{
    if (hasContainer())
        startDetached(openExternalUrl(read(appConfigProvider).privacyPolicyUrl));
}

QCoro::Task<void> AccountFormModel::runSubmit(QPointer<AccountFormModel> self, QString firstName, QString email, QString password)
{
    const auto t = modelTexts(*self);
    // The checks run in this order and stop at the first failure, without setting busy, so the
    // form can be sent again at once; a 3-character password fails here, a 4-character one passes.
    if (email.isEmpty() || password.isEmpty()) {
        self->setError(t->text<"accountFieldsRequired">());
        co_return;
    }
    if (!isPlausibleEmail(email)) {
        self->setError(t->text<"invalidEmail">());
        co_return;
    }
    if (password.size() < 4) {
        self->setError(t->text<"passwordTooShort">());
        co_return;
    }
    // The newsletter question is asked at most once between resets, and only when the learner has
    // not already opted in.
    if (!self->_newsletter && !self->_newsletterSheetShown) {
        self->_newsletterSheetShown = true;
        OneShot<int> answer;
        self->_newsletterAnswer = answer;
        emit self->newsletterSheetRequested();
        const int given = co_await answer.wait();
        if (!self)
            co_return;
        // Cleared before acting on the answer so a later answerNewsletterSheet call finds no open
        // question.
        self->_newsletterAnswer.reset();
        // NewsletterActivate opts in, NewsletterWithout goes on without it, and any other value,
        // such as NewsletterClosed, abandons the submit with no error while the question stays
        // marked as asked.
        if (given == NewsletterActivate)
            self->setNewsletter(true);
        else if (given != NewsletterWithout)
            co_return;
    }
    self->startBusy();

    ProviderContainer *c = self->containerHandle();
    const Course course = self->_target ? self->_target->course() : Course(QStringLiteral("en"));
    bool ready = false;
    std::exception_ptr error;
    try {
        // Registration waits until the course of the target page is ready; a failure may come as
        // false or as an exception.
        ready = co_await c->readNotifier(languageSwitcherProvider).ensureTarget(course);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!ready) {
        // A false answer without an exception takes its error from the switcher's state.
        if (!error)
            error = c->readNotifier(languageSwitcherProvider).state().errorPtr();
        logWarn(QStringLiteral("onboarding"), QStringLiteral("compte non créé : cours %1 indisponible (%2)")
                                                  .arg(course.code(), error ? describeError(error).text : QStringLiteral("non installé")));
        self->_busy = false;
        self->setError(onboardingCourseUnavailable(*self, error, course));
        co_return;
    }

    const auto actions = c->read(onboardingAccountActionsProvider);
    std::optional<OnboardingAccountActions::SetupOutcome> outcome;
    try {
        // The newsletter flag is read after the question, so an opt-in given there counts.
        outcome = co_await actions.registerAndSync(email, firstName, self->_newsletter, password);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // Created and recorded on this device, only the first synchronisation failed (the
        // services went away meanwhile): the account is there, the wizard goes on and a later
        // synchronisation completes it.
        const bool recorded = co_await accountRecordedOnDevice(c, email);
        if (!self)
            co_return;
        // Both signals fire as on a plain success, with the account counted as created.
        if (recorded) {
            logWarn(QStringLiteral("onboarding"),
                    QStringLiteral("compte créé, première synchronisation à refaire : ") + describeError(error).text);
            emit self->autofillFinished();
            emit self->accountReady(true);
            co_return;
        }
        // Only the failure paths clear _busy; the success paths leave it set.
        self->_busy = false;
        self->setError(accountCreationErrorText(*modelTexts(*self), error));
        co_return;
    }
    emit self->autofillFinished();
    // An existing account is not an error: e-mail and password go on through accountExists with
    // busy still set.
    if (*outcome == OnboardingAccountActions::SetupOutcome::alreadyExists) {
        emit self->accountExists(email, password);
        co_return;
    }
    emit self->accountReady(true);
}

// --- login view ----------------------------------------------------------------------------

LoginFormModel::LoginFormModel(QObject *parent, ProviderContainer *container)
    : OnboardingAccountView(parent, container)
{
    if (hasContainer()) {
        // syncRunning follows whether a synchronisation progress value is present.
        watch(syncProgressProvider, [this](const std::optional<SyncProgress> &p) {
            if (std::exchange(_syncRunning, p.has_value()) != p.has_value())
                emit changed();
        });
    }
}

void LoginFormModel::open(int origin, std::optional<QString> email, std::optional<QString> password, bool existed)
{
    // Everything prefilled is replaced at once, so an unset field clears what an earlier opening
    // filled in.
    _origin = origin;
    _prefilledEmail = std::move(email);
    _prefilledPassword = std::move(password);
    _accountExisted = existed;
    emit changed();
}

void LoginFormModel::submit(const QString &email, const QString &password)
{
    if (_busy || !hasContainer())
        return;
    // The form's fields show these again after every change of the model: what the learner
    // typed stays there when the sign-in fails.
    _prefilledEmail = email;
    _prefilledPassword = password;
    // The prefilled e-mail keeps what was typed, while the sign-in gets it trimmed.
    startDetached(runSubmit(QPointer<LoginFormModel>(this), email.trimmed(), password));
}

void LoginFormModel::signInWithApple()
{
    signInThroughIdentity(std::nullopt, std::nullopt);
}

void LoginFormModel::openPasswordReset(const QString &email)
{
    if (!hasContainer())
        return;
    // A set of actions may leave the reset dialog unset; nothing opens then.
    if (const auto actions = read(onboardingAccountActionsProvider); actions.showPasswordResetDialog)
        actions.showPasswordResetDialog(email);
}

QString LoginFormModel::syncFailureText() const
{
    // A controller state without an error passes null, which syncErrorText receives as it is.
    const auto state = read(syncControllerProvider);
    return syncErrorText(state.hasError() ? state.error : nullptr, *modelTexts(*this));
}

QCoro::Task<void> LoginFormModel::runSubmit(QPointer<LoginFormModel> self, QString email, QString password)
{
    // No format or length check is made here, unlike the account form.
    if (email.isEmpty() || password.isEmpty()) {
        self->setError(modelTexts(*self)->text<"accountFieldsRequired">());
        co_return;
    }
    self->startBusy();
    // autofillFinished fires before the sign-in is known to succeed.
    emit self->autofillFinished();
    const auto actions = self->read(onboardingAccountActionsProvider);
    std::optional<bool> exists;
    try {
        // The existence check gets the lower-cased e-mail, while the sign-in gets it trimmed but
        // in the case it was typed.
        exists = co_await actions.accountExists(email.toLower());
    } catch (...) {
        // Unknown: the sign-in itself will tell.
    }
    if (!self)
        co_return;
    // Only a definite no stops here; an unknown answer (nullopt) goes on to the sign-in.
    if (exists == false) {
        self->_busy = false;
        self->setError(modelTexts(*self)->text<"noAccountForEmail">());
        co_return;
    }
    bool ok = false;
    try {
        ok = co_await actions.loginWithAccountLanguage(email, password);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    // A thrown sign-in also lands here as failed, and the text then comes from the controller's
    // state.
    if (!ok) {
        self->_busy = false;
        self->setError(self->syncFailureText());
        co_return;
    }
    // false marks an existing account that signed in, as opposed to a created one.
    emit self->accountReady(false);
}

// --- reminder question ---------------------------------------------------------------------

bool NotificationsPageModel::promptShown() const
{
    return platformAsksNotificationPermission(QSysInfo::productType());
}

void NotificationsPageModel::reset()
{
    _busy = false;
    _agentMissing = false;
}

void NotificationsPageModel::answer(bool yes)
{
    // Answers while one is being stored, or without a container, are ignored.
    if (_busy || !hasContainer())
        return;
    // The haptic plays at the tap, before the setting is stored.
    TolvaHaptics::instance().flip();
    _busy = true;
    emit changed();
    startDetached(runAnswer(QPointer<NotificationsPageModel>(this), yes));
}

QCoro::Task<void> NotificationsPageModel::runAnswer(QPointer<NotificationsPageModel> self, bool yes)
{
    std::exception_ptr failure;
    try {
        auto *notifications = self->readNotifier(notificationsProvider);
        // A missing notifier becomes an exception so it takes the same path as a failed store.
        if (!notifications)
            throw StateError(QStringLiteral("rappels illisibles"));
        co_await notifications->setActivated(yes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The view stays, ready for another answer: busy must not outlive the attempt.
        logError(QStringLiteral("onboarding"), QStringLiteral("Notifications non réglées"), failure);
        self->_busy = false;
        emit self->changed();
        co_return;
    }
    // The container is taken through a QPointer since it may have gone during the await.
    const QPointer<ProviderContainer> c = self->containerHandle();
    // The warning is set only when reminders were turned on; answering no always clears it.
    self->_agentMissing = yes && c && c->readNotifier(notificationsProvider).agentMissing();
    emit self->changed();
    // completed fires only after a successful store, and after changed so the warning is already
    // readable.
    emit self->completed();
}

// --- success view --------------------------------------------------------------------------

SuccessViewModel::SuccessViewModel(QObject *parent)
    : QObject(parent)
{
    // The handle starts set, so waiting on it before the view was ever shown ends at once.
    _pattern.set();
}

void SuccessViewModel::setAccountCreated(bool created)
{
    if (std::exchange(_accountCreated, created) != created)
        emit changed();
}

void SuccessViewModel::setShown(bool shown)
{
    // Only a change to shown starts the pattern; hiding, or showing again while shown, starts
    // nothing.
    if (std::exchange(_shown, shown) == shown || !shown)
        return;
    OneShot<> played;
    // Each showing replaces the handle with a fresh one, so a waiter sees the latest run.
    _pattern = played;
    startDetached(runHapticPattern(QPointer<SuccessViewModel>(this), played));
}

void SuccessViewModel::done()
{
    // The button's own impact plays before the finish is requested.
    TolvaHaptics::instance().retry();
    emit finishRequested();
}

QCoro::Task<void> SuccessViewModel::runHapticPattern(QPointer<SuccessViewModel> self, OneShot<> done)
{
    // Platforms offer single impacts only: the pattern is ours, beat by beat, and stops as
    // soon as the success view is no longer shown.
    for (size_t i = 0; i < std::size(kOnboardingPatternBeats); ++i) {
        // Hiding the view or destroying the model stops the loop before the next beat.
        if (!self || !self->_shown)
            break;
        onboardingImpact(kOnboardingPatternBeats[i]);
        // The bounds check keeps the shorter gap table in range on the last beat.
        if (i < std::size(kOnboardingPatternGapsMs))
            co_await delay(kOnboardingPatternGapsMs[i]);
    }
    // Set however the loop ended, even after the model is gone, so a waiter on this handle does
    // not hang on a stopped pattern.
    done.set();
}

} // namespace tolva
