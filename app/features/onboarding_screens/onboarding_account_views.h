#pragma once

// The views of the wizard's account page, one model each: the account form, the login view,
// the reminder question and the success view. The wizard (OnboardingScreenModel) owns them,
// shows one at a time and resets a view each time it shows it again; a view says when the
// account is ready and when it has answered.

#include "features/product/course.h"
#include "core/one_shot.h"
#include "core/state/provider_scope.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace tolva {

class TargetLanguagePageModel;

// What the form and the login view share: a busy flag, an error line, and the sign-in through
// the outside identity.
class OnboardingAccountView : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    using ProviderModel::ProviderModel;

    bool busy() const { return _busy; }
    QString errorText() const { return _errorText; }
    void setError(const QString &text);
    // The error line belongs to the attempt that raised it: a new course choice clears it.
    void clearError();
    // The view shows again: it starts with its own fresh state.
    virtual void reset();

signals:
    void changed();
    // The account exists on this device now; `created` when it is a new one.
    void accountReady(bool created);
    // The forms finished: the platform may offer to save the password.
    void autofillFinished();

protected:
    void startBusy();
    // The outside-identity flow; a form passes its course (whose failure to install it
    // reports) and its newsletter choice.
    void signInThroughIdentity(std::optional<Course> course, std::optional<bool> newsletter);

    bool _busy = false;
    QString _errorText;

private:
    static QCoro::Task<void> runIdentitySignIn(QPointer<OnboardingAccountView> self, std::optional<Course> course,
                                               std::optional<bool> newsletter);
};

// The account form: first name, e-mail, password, the newsletter box (and its sheet, asked
// once per form), the outside identity and the privacy policy.
class AccountFormModel : public OnboardingAccountView {
    Q_OBJECT
    Q_PROPERTY(bool newsletter READ newsletter WRITE setNewsletter NOTIFY changed)
public:
    enum NewsletterAnswer { NewsletterClosed, NewsletterActivate, NewsletterWithout };
    Q_ENUM(NewsletterAnswer)

    AccountFormModel(TargetLanguagePageModel *target, QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~AccountFormModel() override;

    bool newsletter() const { return _newsletter; }
    void setNewsletter(bool on);
    void reset() override;

    Q_INVOKABLE void submit(const QString &firstName, const QString &email, const QString &password);
    Q_INVOKABLE void answerNewsletterSheet(int answer);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void openPrivacyPolicy();

signals:
    void newsletterSheetRequested();
    // The e-mail already has an account: the login view takes over with what was typed.
    void accountExists(const QString &email, const QString &password);

private:
    static QCoro::Task<void> runSubmit(QPointer<AccountFormModel> self, QString firstName, QString email, QString password);

    QPointer<TargetLanguagePageModel> _target;
    bool _newsletter = false;
    bool _newsletterSheetShown = false;
    std::optional<OneShot<int>> _newsletterAnswer;
};

// The login view, opened from the welcome page, the form, or the form's finding that the
// e-mail has an account (then filled in).
class LoginFormModel : public OnboardingAccountView {
    Q_OBJECT
    Q_PROPERTY(QString prefilledEmail READ prefilledEmail NOTIFY changed)
    Q_PROPERTY(QString prefilledPassword READ prefilledPassword NOTIFY changed)
    Q_PROPERTY(bool accountExisted READ accountExisted NOTIFY changed)
    // While a synchronisation shows its progress, the view is that progress.
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
public:
    explicit LoginFormModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString prefilledEmail() const { return _prefilledEmail.value_or(QString()); }
    QString prefilledPassword() const { return _prefilledPassword.value_or(QString()); }
    bool accountExisted() const { return _accountExisted; }
    bool syncRunning() const { return _syncRunning; }
    // The page the view was opened from; back returns there.
    int origin() const { return _origin; }
    void open(int origin, std::optional<QString> email, std::optional<QString> password, bool existed);
    // The galleries' sample of a login for a taken e-mail.
    void setAccountExisted(bool existed) { _accountExisted = existed; }

    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void openPasswordReset(const QString &email);

private:
    static QCoro::Task<void> runSubmit(QPointer<LoginFormModel> self, QString email, QString password);
    QString syncFailureText() const;

    int _origin = 0;
    std::optional<QString> _prefilledEmail;
    std::optional<QString> _prefilledPassword;
    bool _accountExisted = false;
    bool _syncRunning = false;
};

// The reminder question after the account.
class NotificationsPageModel : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The picture of the system's permission prompt, on a platform that shows one.
    Q_PROPERTY(bool promptShown READ promptShown CONSTANT)
    // Said on the success view when reminders were turned on without their agent.
    Q_PROPERTY(bool agentMissing READ agentMissing NOTIFY changed)
public:
    using ProviderModel::ProviderModel;

    bool busy() const { return _busy; }
    bool promptShown() const;
    bool agentMissing() const { return _agentMissing; }
    void reset();

    Q_INVOKABLE void answer(bool yes);

signals:
    void changed();
    // The reminders follow the answer.
    void completed();

private:
    static QCoro::Task<void> runAnswer(QPointer<NotificationsPageModel> self, bool yes);
    bool _busy = false;
    bool _agentMissing = false;
};

// The success view: its texts follow whether the account is new; while it shows, a haptic
// pattern plays beat by beat.
class SuccessViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accountCreated READ accountCreated NOTIFY changed)
public:
    explicit SuccessViewModel(QObject *parent = nullptr);

    bool accountCreated() const { return _accountCreated; }
    void setAccountCreated(bool created);
    // Shown: the pattern starts; hidden: it stops at the next beat.
    void setShown(bool shown);

    // The button: a medium impact, then the finish.
    Q_INVOKABLE void done();

    // The haptic pattern; tests wait on it.
    OneShot<> hapticPattern() const { return _pattern; }

signals:
    void changed();
    void finishRequested();

private:
    static QCoro::Task<void> runHapticPattern(QPointer<SuccessViewModel> self, OneShot<> done);

    bool _accountCreated = true;
    bool _shown = false;
    OneShot<> _pattern;
};

} // namespace tolva
