#pragma once

// The first-run wizard ("/onboarding"): nine pages (welcome, learning language, objective,
// reassurance, daily time, level, recap, why us, account), the account page's views (form,
// login, notifications, success), the interface-language sheet, and the finish that writes the
// choices and goes home. Each page, view and the sheet has a model of its own
// (onboarding_question_pages.h, onboarding_account_views.h, onboarding_ui_language_sheet.h);
// this one owns them, moves between them, and offers their properties to the screen. QML only
// lays it out and animates the page changes.

#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "features/onboarding_screens/onboarding_account_views.h"
#include "features/onboarding_screens/onboarding_question_pages.h"
#include "features/onboarding_screens/onboarding_ui_language_sheet.h"
#include "features/onboarding_screens/onboarding_wizard.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class OnboardingScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    // Whether the last page change should slide (next and previous) or jump.
    Q_PROPERTY(bool pageAnimated READ pageAnimated NOTIFY pageChanged)
    Q_PROPERTY(AccountStep accountStep READ accountStep NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool topBarShown READ topBarShown NOTIFY pageChanged)
    // "back", "close" (on success) or "" (in notifications).
    Q_PROPERTY(QString leadingAction READ leadingAction NOTIFY changed)
    Q_PROPERTY(QString uiFlag READ uiFlag NOTIFY changed)
    Q_PROPERTY(QStringList welcomeTaglineParts READ welcomeTaglineParts NOTIFY changed)
    // The coach of the learning language, on every page that has one but the recap.
    Q_PROPERTY(QString languageCoach READ languageCoach NOTIFY changed)

    // The pages' and views' own properties, as the screen reads them.
    Q_PROPERTY(QAbstractItemModel *courseTiles READ courseTiles CONSTANT)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *objectiveRows READ objectiveRows CONSTANT)
    Q_PROPERTY(QString objectiveQuestion READ objectiveQuestion NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *reassuranceCards READ reassuranceCards CONSTANT)
    Q_PROPERTY(QAbstractItemModel *dailyRows READ dailyRows CONSTANT)
    Q_PROPERTY(QString dailyTimeTitle READ dailyTimeTitle NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *levelRows READ levelRows CONSTANT)
    Q_PROPERTY(QString levelQuestion READ levelQuestion NOTIFY changed)
    Q_PROPERTY(QString courseCoach READ courseCoach NOTIFY changed)
    Q_PROPERTY(QString recapLevel READ recapLevel NOTIFY changed)
    Q_PROPERTY(QString recapLanguage READ recapLanguage NOTIFY changed)
    Q_PROPERTY(QString recapEngagement READ recapEngagement NOTIFY changed)
    Q_PROPERTY(QString recapObjective READ recapObjective NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *uiLanguages READ uiLanguages CONSTANT)
    Q_PROPERTY(bool switchRunning READ switchRunning NOTIFY changed)

    // The account page's current view.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool newsletter READ newsletter WRITE setNewsletter NOTIFY changed)
    Q_PROPERTY(QString prefilledEmail READ prefilledEmail NOTIFY changed)
    Q_PROPERTY(QString prefilledPassword READ prefilledPassword NOTIFY changed)
    Q_PROPERTY(bool accountExisted READ accountExisted NOTIFY changed)
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
    Q_PROPERTY(bool permissionPromptShown READ permissionPromptShown CONSTANT)
    Q_PROPERTY(bool accountCreated READ accountCreated NOTIFY changed)
    // Said on the success view when reminders were turned on without their agent.
    Q_PROPERTY(bool remindersAgentMissing READ remindersAgentMissing NOTIFY changed)
public:
    enum AccountStep { Form, Login, Notifications, Success };
    Q_ENUM(AccountStep)
    enum NewsletterAnswer {
        NewsletterClosed = AccountFormModel::NewsletterClosed,
        NewsletterActivate = AccountFormModel::NewsletterActivate,
        NewsletterWithout = AccountFormModel::NewsletterWithout,
    };
    Q_ENUM(NewsletterAnswer)

    explicit OnboardingScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    TargetLanguagePageModel *targetLanguage() const { return _targetLanguage; }
    MotivationPageModel *motivation() const { return _motivation; }
    ReassurancePageModel *reassurance() const { return _reassurance; }
    DailyTimePageModel *dailyTime() const { return _dailyTime; }
    LevelPageModel *levelPage() const { return _levelPage; }
    RecapPageModel *recap() const { return _recap; }
    AccountFormModel *accountForm() const { return _accountForm; }
    LoginFormModel *loginForm() const { return _loginForm; }
    SuccessViewModel *successView() const { return _successView; }
    UiLanguageSheetModel *uiLanguageSheet() const { return _uiLanguageSheet; }

    int page() const { return _page; }
    bool pageAnimated() const { return _pageAnimated; }
    AccountStep accountStep() const { return AccountStep(int(_step)); }
    double progress() const { return onboardingProgress(_page, _step); }
    bool topBarShown() const { return _page != onboarding_pages::welcome; }
    QString leadingAction() const;
    QString uiFlag() const { return _uiLanguageSheet->flag(); }
    QStringList welcomeTaglineParts() const;
    QString languageCoach() const;

    QAbstractItemModel *courseTiles() const { return _targetLanguage->tiles(); }
    double textScale() const { return _targetLanguage->textScale(); }
    QAbstractItemModel *objectiveRows() const { return _motivation->rows(); }
    QString objectiveQuestion() const { return _motivation->question(); }
    QAbstractItemModel *reassuranceCards() const { return _reassurance->cards(); }
    QAbstractItemModel *dailyRows() const { return _dailyTime->rows(); }
    QString dailyTimeTitle() const { return _dailyTime->title(); }
    QAbstractItemModel *levelRows() const { return _levelPage->rows(); }
    QString levelQuestion() const { return _levelPage->question(); }
    QString courseCoach() const { return _recap->coach(); }
    QString recapLevel() const { return _recap->level(); }
    QString recapLanguage() const { return _recap->language(); }
    QString recapEngagement() const { return _recap->engagement(); }
    QString recapObjective() const { return _recap->objective(); }
    QAbstractItemModel *uiLanguages() const { return _uiLanguageSheet->pills(); }
    bool switchRunning() const { return _uiLanguageSheet->switchRunning(); }

    bool busy() const;
    QString errorText() const;
    bool newsletter() const { return _accountForm->newsletter(); }
    void setNewsletter(bool on) { _accountForm->setNewsletter(on); }
    QString prefilledEmail() const { return _loginForm->prefilledEmail(); }
    QString prefilledPassword() const { return _loginForm->prefilledPassword(); }
    bool accountExisted() const { return _loginForm->accountExisted(); }
    bool syncRunning() const { return _loginForm->syncRunning(); }
    bool permissionPromptShown() const { return _notificationsPage->promptShown(); }
    bool accountCreated() const { return _successView->accountCreated(); }
    bool remindersAgentMissing() const { return _notificationsPage->agentMissing(); }

    // Page moves.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void openLogin();
    // Choices of the question pages, by row.
    Q_INVOKABLE void selectCourse(int row) { _targetLanguage->select(row); }
    Q_INVOKABLE void chooseObjective(int row) { _motivation->choose(row); }
    Q_INVOKABLE void chooseDailyTime(int row) { _dailyTime->choose(row); } // the last row is "don't know yet"
    Q_INVOKABLE void chooseLevel(int row) { _levelPage->choose(row); }
    // The answer of the specialised-course dialog: true, false or null (dismissed).
    Q_INVOKABLE void answerCourseOffer(const QVariant &answer) { _motivation->answerCourseOffer(answer); }
    // The interface-language sheet.
    Q_INVOKABLE void refreshUiLanguages() { _uiLanguageSheet->refresh(); }
    Q_INVOKABLE void chooseUiLanguage(int row) { _uiLanguageSheet->choose(row); }

    // Account page.
    Q_INVOKABLE void submitAccountForm(const QString &firstName, const QString &email, const QString &password)
    {
        _accountForm->submit(firstName, email, password);
    }
    Q_INVOKABLE void answerNewsletterSheet(int answer) { _accountForm->answerNewsletterSheet(answer); }
    Q_INVOKABLE void signInWithAppleFromForm() { _accountForm->signInWithApple(); }
    Q_INVOKABLE void submitLogin(const QString &email, const QString &password) { _loginForm->submit(email, password); }
    Q_INVOKABLE void signInWithAppleFromLogin() { _loginForm->signInWithApple(); }
    Q_INVOKABLE void openPasswordReset(const QString &email) { _loginForm->openPasswordReset(email); }
    Q_INVOKABLE void openPrivacyPolicy() { _accountForm->openPrivacyPolicy(); }
    Q_INVOKABLE void answerNotifications(bool yes);
    // The success view's button: a medium impact, then the finish.
    Q_INVOKABLE void done() { _successView->done(); }
    // Writes the choices, marks onboarding done and goes home.
    Q_INVOKABLE void finish();

    // Galleries show a page or account view with sample answers, without storing anything.
    Q_INVOKABLE void showPreview(int page, int step, const QString &errorText = {});

signals:
    void pageChanged();
    void changed();
    void courseOfferRequested(const QString &title, const QString &message, const QString &yes, const QString &no);
    void newsletterSheetRequested();
    void uiSheetCloseRequested();
    // The forms finished: the platform may offer to save the password.
    void autofillFinished();

private:
    void setPage(int page, bool animated);
    void setStep(OnboardingAccountStep step);
    void showLogin(int origin, std::optional<QString> email, std::optional<QString> password, bool existed);
    OnboardingAccountView *shownForm() const;

    static QCoro::Task<void> runAccountReady(QPointer<OnboardingScreenModel> self, bool created);
    static QCoro::Task<void> runFinish(QPointer<OnboardingScreenModel> self);

    int _page = onboarding_pages::welcome;
    bool _pageAnimated = false;
    OnboardingAccountStep _step = OnboardingAccountStep::form;
    bool _finishing = false;

    TargetLanguagePageModel *_targetLanguage;
    MotivationPageModel *_motivation;
    ReassurancePageModel *_reassurance;
    DailyTimePageModel *_dailyTime;
    LevelPageModel *_levelPage;
    RecapPageModel *_recap;
    AccountFormModel *_accountForm;
    LoginFormModel *_loginForm;
    NotificationsPageModel *_notificationsPage;
    SuccessViewModel *_successView;
    UiLanguageSheetModel *_uiLanguageSheet;
};

} // namespace tolva
