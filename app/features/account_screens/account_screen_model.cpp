/*
 * Builds the state that the account, password-reset and sync-progress screens show, and forwards
 * their actions to the sync controller, the Apple sign-in flow and the account calls. Each model
 * watches providers from its container, keeps a copy of what it shows, and emits changed when that
 * copy moves. Long actions run as detached coroutines that hold a QPointer to their model, so
 * after each co_await they check that the model still exists before writing to it. Busy flags and
 * the loading state make a second tap while an action runs do nothing.
 */
#include "features/account_screens/account_screen_model.h"

#include "features/account/account_server_calls.h"
#include "features/account/credential_store.h"
#include "features/account/email_address.h"
#include "core/async.h"
#include "core/log.h"
#include "core/utils/date_format.h"
#include "features/account_screens/apple_sign_in.h"
#include "features/account_screens/sign_in_sheets.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"

#include <QRegularExpression>

namespace tolva {

namespace {
// The help page of the account screen.
const QString accountHelpPageId = QStringLiteral("812662");
} // namespace

QString syncProgressMegabytes(qint64 bytes)
{
    // Divides by 1048576, so 3670016 bytes gives "3.5 Mo".
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" Mo");
}

SyncProgressDisplay syncProgressDisplay(const std::optional<SyncProgress> &progress, const AppLocalizations &texts)
{
    SyncProgressDisplay out;
    // With no progress the default stays: invisible, empty texts and fraction -1.
    if (!progress)
        return out;
    out.visible = true;
    switch (progress->phase) {
    case SyncPhase::contacting:
        out.title = texts.text<"syncProgressContacting">();
        break;
    case SyncPhase::downloading:
        out.title = texts.text<"syncProgressDownloading">();
        // The byte detail needs a known total; a total of 0 still shows "0.0 Mo" here.
        if (progress->totalBytes) {
            out.detail = texts.text<"syncProgressBytes">(syncProgressMegabytes(progress->receivedBytes),
                                                 syncProgressMegabytes(*progress->totalBytes));
        }
        // The fraction is set only for a positive total, which keeps it from dividing by zero;
        // otherwise it stays -1. For example, 512 of 2048 bytes gives 0.25.
        if (progress->totalBytes.value_or(0) > 0)
            out.fraction = double(progress->receivedBytes) / double(*progress->totalBytes);
        break;
    // Installing and done share a title. Done is pinned at 1.0 with no card detail, so the view
    // ends full even when the row counts never reached their total.
    case SyncPhase::installing:
    case SyncPhase::done:
        out.title = texts.text<"syncProgressInstalling">();
        if (progress->phase == SyncPhase::done) {
            out.fraction = 1.0;
            break;
        }
        if (progress->cardCount)
            out.detail = texts.text<"syncProgressCards">(*progress->cardCount);
        // Rows applied over total rows: 300 of 1200 gives 0.25; an unknown or zero total leaves
        // the fraction indeterminate.
        if (progress->totalRows.value_or(0) > 0)
            out.fraction = double(progress->appliedRows) / double(*progress->totalRows);
        break;
    }
    return out;
}

// --- progress view -------------------------------------------------------------------------

SyncProgressModel::SyncProgressModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, so the view stays hidden unless showPreview is
    // called.
    if (hasContainer())
        watch(syncProgressProvider, [this](const std::optional<SyncProgress> &p) { show(p); });
}

AppleSignInAvailability::AppleSignInAvailability(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (hasContainer())
        watch(appleSignInAvailableProvider, [this](const bool &available) {
            // Emits only when the value really changes.
            if (std::exchange(_available, available) != available)
                emit changed();
        });
}

void SyncProgressModel::show(const std::optional<SyncProgress> &progress)
{
    const auto texts = modelTexts(*this);
    SyncProgressDisplay next = syncProgressDisplay(progress, *texts);
    // Compares the whole display, texts included, so progress ticks that round to the same values
    // emit nothing.
    if (std::exchange(_shown, next) != next)
        emit changed();
}

void SyncProgressModel::showPreview(int phase, double received, double total)
{
    SyncProgress p;
    // Out-of-range phases are clamped: 7 becomes SyncPhase(3) and -2 becomes SyncPhase(0).
    p.phase = SyncPhase(std::clamp(phase, 0, 3));
    p.receivedBytes = qint64(received);
    // One received value feeds both the download and the installing counts, so every phase can be
    // previewed from the same two numbers.
    p.appliedRows = qint64(received);
    // A total of 0 or less leaves every total unset, which previews an indeterminate bar with no
    // detail.
    if (total > 0) {
        p.totalBytes = qint64(total);
        p.totalRows = qint64(total);
        p.cardCount = qint64(total);
    }
    show(p);
}

// --- password reset ------------------------------------------------------------------------

PasswordResetDialogModel::PasswordResetDialogModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

std::shared_ptr<const AppLocalizations> PasswordResetDialogModel::texts() const
{
    return modelTexts(*this);
}

void PasswordResetDialogModel::submit(const QString &email)
{
    // Ignored while a request runs and after the mail was sent, because the dialog then only shows
    // its message.
    if (_busy || !_message.isEmpty())
        return;
    const QString trimmed = email.trimmed();
    // An implausible address sets the error without contacting the server and leaves busy false.
    if (!isPlausibleEmail(trimmed)) {
        _error = texts()->text<"emailNotValid">();
        emit changed();
        return;
    }
    _busy = true;
    _error.clear();
    emit changed();
    startDetached(run(this, trimmed));
}

QCoro::Task<void> PasswordResetDialogModel::run(QPointer<PasswordResetDialogModel> self, QString email)
{
    std::optional<PasswordResetOutcome> outcome;
    try {
        // Any exception leaves the outcome empty, and the learner sees the generic failure text.
        outcome = co_await requestPasswordReset(email, self->read(accountServersProvider));
    } catch (...) {
    }
    // The dialog may have been closed during the request; nothing is written to a deleted model.
    if (!self)
        co_return;
    self->_busy = false;
    if (!outcome)
        self->_error = self->texts()->text<"pwdResetFailDesc">();
    else if (*outcome == PasswordResetOutcome::sent)
        self->_message = self->texts()->text<"pwdResetMailDesc">();
    else
        self->_error = self->texts()->text<"accountDoesntExist">() + email;
    emit self->changed();
}

// --- account screen ------------------------------------------------------------------------

AccountScreenModel::AccountScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(syncControllerProvider, [this](const SyncControllerState &s) {
        _state = s;
        // A sync that found no saved account proves the password is missing. A sync with a summary
        // proves it worked. Either answer takes precedence over checkPassword.
        if (isNoSavedAccount(s.error))
            _passwordKnown = false;
        else if (s.summary)
            _passwordKnown = true;
        emit changed();
    });
    watch(accountStateProvider, [this](const AsyncValue<AccountState> &v) {
        // Keeps a copy of the account state only once it has loaded; loading and error states
        // clear it.
        _account = v.valueOrNull() ? std::optional<AccountState>(*v.valueOrNull()) : std::nullopt;
        emit changed();
    });
    // Runs after the watches are set up, so a sync answer that arrives first wins over the keyring
    // lookup.
    startDetached(checkPassword(this));
}

QCoro::Task<void> AccountScreenModel::checkPassword(QPointer<AccountScreenModel> self)
{
    const CredentialStorePtr credentials = self->read(credentialStoreProvider);
    // With no store, _passwordKnown stays unset. passwordNeeded then stays false, because an unset
    // optional never compares equal to false.
    if (!credentials)
        co_return;
    std::optional<QString> password;
    try {
        password = co_await credentials->password();
    } catch (...) {
        // A failed read is only logged. The password stays empty, so the screen will ask for it.
        logWarn(QStringLiteral("account"), QStringLiteral("Saved password not read: ") + describeError(std::current_exception()).text);
    }
    // In a boolean test the optional checks whether it holds a value, so an answer already set by
    // the sync watcher is kept, whether true or false.
    if (!self || self->_passwordKnown)
        co_return;
    self->_passwordKnown = password.has_value();
    emit self->changed();
}

AccountScreenModel::~AccountScreenModel() = default;

std::shared_ptr<const AppLocalizations> AccountScreenModel::texts() const
{
    return modelTexts(*this);
}

QString AccountScreenModel::shownEmail() const
{
    // Empty while changing account, which also makes signedIn false, so the form replaces the
    // card.
    if (_changing || !_account || !_account->email)
        return {};
    return *_account->email;
}

QString AccountScreenModel::lastSyncText() const
{
    if (!_account || !_account->lastSync)
        return {};
    // The label, a space, then the date of the last sync in numeric form.
    return texts()->text<"accountLastSyncLabel">() + QLatin1Char(' ') + numericDateTimeText(*_account->lastSync);
}

QString AccountScreenModel::errorText() const
{
    // The screen asks for the password: that is the answer to "nothing remembered".
    if (!_state.hasError() || (passwordNeeded() && isNoSavedAccount(_state.error)))
        return {};
    return syncErrorText(_state.error, *texts());
}

QString AccountScreenModel::reportText() const
{
    // The report is the shown account's: the sign-in form of a change of account has none.
    if (!signedIn() || _state.hasError() || _state.isLoading() || !_state.summary)
        return {};
    return texts()->text<"syncSuccessfullMsgWithCounts">(_state.summary->sent, _state.summary->received);
}

void AccountScreenModel::syncNow()
{
    if (loading() || !hasContainer())
        return;
    // No sync controller notifier means the tap does nothing.
    if (auto *controller = readNotifier(syncControllerProvider))
        startDetached(controller->syncWithSavedAccount());
}

void AccountScreenModel::syncWithPassword(const QString &password)
{
    // Uses the shown account's e-mail, so it does nothing while changing account or when the
    // password is empty.
    if (loading() || !hasContainer() || !signedIn() || password.isEmpty())
        return;
    startDetached(runSignIn(this, shownEmail(), password));
}

void AccountScreenModel::startChanging()
{
    // Only the first call emits; later calls find _changing already set.
    if (std::exchange(_changing, true))
        return;
    emit changed();
}

void AccountScreenModel::signIn(const QString &email, const QString &password)
{
    if (loading() || !hasContainer())
        return;
    startDetached(runSignIn(this, email.trimmed(), password));
}

QCoro::Task<void> AccountScreenModel::runSignIn(QPointer<AccountScreenModel> self, QString email, QString password)
{
    // The controller is read before the first co_await, while self still points to a live model.
    auto *controller = self->readNotifier(syncControllerProvider);
    if (!controller)
        co_return;
    co_await controller->connectAndRestore(email, password);
    if (!self)
        co_return;
    // Read from the controller: the watched copy follows from the event loop.
    const bool noError = !self->read(syncControllerProvider).hasError();
    // Changing ends whatever the outcome, so a failed attempt shows the account card again with
    // its error text.
    self->_changing = false;
    emit self->changed();
    // Emitted after changed, so listeners see the final state when they handle it.
    emit self->signInFinished(noError);
}

void AccountScreenModel::signInWithApple()
{
    // _appleBusy stops a second flow while one is running; runApple clears it.
    if (loading() || _appleBusy || !hasContainer())
        return;
    _appleBusy = true;
    _appleError.clear();
    emit changed();
    startDetached(runApple(this));
}

QCoro::Task<void> AccountScreenModel::runApple(QPointer<AccountScreenModel> self)
{
    ProviderContainer *c = self->containerHandle();
    if (!c)
        co_return;
    // The host reports itself mounted only while the model exists, which lets the flow stop its
    // sign-in step after the screen is gone.
    SignInHost host = signInHostFor(c, [self] { return !self.isNull(); });
    const AppleSignInResult result = co_await tolva::signInWithApple(host, c);
    if (!self)
        co_return;
    self->_appleBusy = false;
    // Canceled and courseUnavailable leave no error text. A failure without an exception, such as
    // a refused login, also shows none.
    if (result.outcome == AppleSignInOutcome::created || result.outcome == AppleSignInOutcome::restored)
        self->_changing = false;
    else if (result.outcome == AppleSignInOutcome::failed && result.error)
        self->_appleError = appleSignInErrorText(result.error, *self->texts());
    emit self->changed();
}

void AccountScreenModel::openHelp()
{
    // The help page opens only when a container is present; the call is not awaited.
    if (hasContainer())
        startDetached(showTolvaHelpPage(containerHandle(), accountHelpPageId));
}

} // namespace tolva
