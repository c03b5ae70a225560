#pragma once

// The account screens: the account screen (sign in, synchronise by hand, change account), the
// password-reset dialog and the synchronisation progress view. They hold only the form's
// transient state; everything durable goes through SyncController and the account calls.

#include "core/state/provider_scope.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_progress.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tolva {

// "3.5 Mo": bytes in mebibytes with one decimal.
QString syncProgressMegabytes(qint64 bytes);

// What the progress view shows for a progress value.
struct SyncProgressDisplay {
    bool visible = false;
    QString title;
    QString detail;       // empty when it does not apply
    double fraction = -1; // -1: indeterminate
    bool operator==(const SyncProgressDisplay &) const = default;
};
SyncProgressDisplay syncProgressDisplay(const std::optional<SyncProgress> &progress, const AppLocalizations &texts);

class SyncProgressModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
public:
    explicit SyncProgressModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    bool visible() const { return _shown.visible; }
    QString title() const { return _shown.title; }
    QString detail() const { return _shown.detail; }
    double fraction() const { return _shown.fraction; }
    // Galleries show a progress without a synchronisation.
    Q_INVOKABLE void showPreview(int phase, double received, double total);

signals:
    void changed();

private:
    void show(const std::optional<SyncProgress> &progress);
    SyncProgressDisplay _shown;
};

// Whether the outside-identity button is offered on this platform.
class AppleSignInAvailability : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY changed)
public:
    explicit AppleSignInAvailability(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    bool available() const { return _available; }
signals:
    void changed();

private:
    bool _available = false;
};

class PasswordResetDialogModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Set once the e-mail has been sent: the dialog then only shows it.
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit PasswordResetDialogModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    bool busy() const { return _busy; }
    QString errorText() const { return _error; }
    QString message() const { return _message; }
    Q_INVOKABLE static QString initialEmail(const QString &email) { return email.trimmed(); }
    Q_INVOKABLE void submit(const QString &email);

private:
    static QCoro::Task<void> run(QPointer<PasswordResetDialogModel> self, QString email);
    std::shared_ptr<const AppLocalizations> texts() const;
    bool _busy = false;
    QString _error;
    QString _message;

signals:
    void changed();
};

class AccountScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString shownEmail READ shownEmail NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString reportText READ reportText NOTIFY changed)
    Q_PROPERTY(bool appleBusy READ appleBusy NOTIFY changed)
    Q_PROPERTY(QString appleError READ appleError NOTIFY changed)
    Q_PROPERTY(bool changing READ changing NOTIFY changed)
    // Signed in, but this device knows no password for the account (no keyring, or a keyring
    // that lost it): the screen asks for it in place of a dead end.
    Q_PROPERTY(bool passwordNeeded READ passwordNeeded NOTIFY changed)
    // Signed in, and the server refused the saved password (changed on another device): the
    // screen asks for it in the same place.
    Q_PROPERTY(bool passwordRefused READ passwordRefused NOTIFY changed)
public:
    explicit AccountScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~AccountScreenModel() override;

    bool loading() const { return _state.isLoading(); }
    bool signedIn() const { return !shownEmail().isEmpty(); }
    QString shownEmail() const;
    QString lastSyncText() const;
    QString errorText() const;
    QString reportText() const;
    bool appleBusy() const { return _appleBusy; }
    QString appleError() const { return _appleError; }
    bool changing() const { return _changing; }
    bool passwordRefused() const { return signedIn() && !_state.isLoading() && _state.failureCode() == sync_codes::koAuth; }
    bool passwordNeeded() const { return signedIn() && (_passwordKnown == false || passwordRefused()); }

    Q_INVOKABLE void syncNow();
    // The account's sign-in with its e-mail and the password typed: synchronises and keeps it.
    Q_INVOKABLE void syncWithPassword(const QString &password);
    // After the learner confirmed: the sign-in form replaces the account card. Nothing is
    // deleted; the switch happens when the learner signs in to the other account.
    Q_INVOKABLE void startChanging();
    // The e-mail is trimmed, the password kept as typed. signInFinished follows.
    Q_INVOKABLE void signIn(const QString &email, const QString &password);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void openHelp();

signals:
    void changed();
    // `offerToSave`: the attempt left no error, so the system may offer to keep the credentials.
    void signInFinished(bool offerToSave);

private:
    static QCoro::Task<void> runSignIn(QPointer<AccountScreenModel> self, QString email, QString password);
    static QCoro::Task<void> runApple(QPointer<AccountScreenModel> self);
    static QCoro::Task<void> checkPassword(QPointer<AccountScreenModel> self);
    std::shared_ptr<const AppLocalizations> texts() const;

    SyncControllerState _state;
    std::optional<AccountState> _account;
    bool _appleBusy = false;
    QString _appleError;
    bool _changing = false;
    // None until the saved password has been looked for.
    std::optional<bool> _passwordKnown;
};

} // namespace tolva
