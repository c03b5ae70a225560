#pragma once

// The first-run wizard ("/onboarding"): nine pages (welcome, learning language, objective,
// reassurance, daily time, level, recap, why us, account), the account page's views (form,
// login, notifications, success), the interface-language sheet, and the finish that writes the
// choices and goes home. The state lives here for as long as the screen; QML only lays it out
// and animates the page changes.

#include "core/course.h"
#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "features/languages/language_sheet_model.h"
#include "features/onboarding/onboarding_account_actions.h"
#include "features/onboarding/onboarding_wizard.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

#include <optional>

namespace tolva {

// Rows of a choice page (objectives, daily times, levels) and the reassurance cards.
class OnboardingRowsModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, DetailRole, IconRole, BadgeRole, CurrentRole };
    struct Row {
        QString key;
        QString label;
        QString detail;
        QString icon; // asset path under "assets/", without the theme variant
        QString badge;
        bool current = false;
        bool operator==(const Row &) const = default;
    };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(std::vector<Row> rows) { replaceListRows(_rows, std::move(rows)); }
    const std::vector<Row> &rows() const { return _rows; }

private:
    std::vector<Row> _rows;
};

// The objective rows of a learning language, the stored objective marked.
std::vector<OnboardingRowsModel::Row> objectiveRowsFor(const AppLocalizations &texts, const QString &language,
                                                       const std::optional<QString> &current);

class OnboardingScreenModel : public ProviderModel {
    Q_OBJECT
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    // Whether the last page change should slide (next and previous) or jump.
    Q_PROPERTY(bool pageAnimated READ pageAnimated NOTIFY pageChanged)
    Q_PROPERTY(AccountStep accountStep READ accountStep NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool topBarShown READ topBarShown NOTIFY pageChanged)
    // "back", "close" (on success) or "" (in notifications).
    Q_PROPERTY(QString leadingAction READ leadingAction NOTIFY changed)
    Q_PROPERTY(QString uiFlag READ uiFlag NOTIFY changed)

    Q_PROPERTY(QString courseCode READ courseCode NOTIFY changed)
    Q_PROPERTY(bool courseChosen READ courseChosen NOTIFY changed)
    Q_PROPERTY(QString objective READ objective NOTIFY changed)
    Q_PROPERTY(int dailyMinutes READ dailyMinutes NOTIFY changed)
    Q_PROPERTY(bool dailyTimeAnswered READ dailyTimeAnswered NOTIFY changed)
    Q_PROPERTY(int level READ level NOTIFY changed)

    Q_PROPERTY(QAbstractItemModel *courseTiles READ courseTiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel *objectiveRows READ objectiveRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *dailyRows READ dailyRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *levelRows READ levelRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *reassuranceCards READ reassuranceCards CONSTANT)
    Q_PROPERTY(QAbstractItemModel *uiLanguages READ uiLanguages CONSTANT)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)

    // Texts with the learning language in them, and the pictures that follow the course.
    Q_PROPERTY(QString objectiveQuestion READ objectiveQuestion NOTIFY changed)
    Q_PROPERTY(QString dailyTimeTitle READ dailyTimeTitle NOTIFY changed)
    Q_PROPERTY(QString levelQuestion READ levelQuestion NOTIFY changed)
    Q_PROPERTY(QStringList welcomeTaglineParts READ welcomeTaglineParts NOTIFY changed)
    Q_PROPERTY(QString languageCoach READ languageCoach NOTIFY changed)
    // The picture of the system's permission prompt, on a platform that shows one.
    Q_PROPERTY(bool permissionPromptShown READ permissionPromptShown CONSTANT)
    Q_PROPERTY(QString courseCoach READ courseCoach NOTIFY changed)
    Q_PROPERTY(QString recapLevel READ recapLevel NOTIFY changed)
    Q_PROPERTY(QString recapLanguage READ recapLanguage NOTIFY changed)
    Q_PROPERTY(QString recapEngagement READ recapEngagement NOTIFY changed)
    Q_PROPERTY(QString recapObjective READ recapObjective NOTIFY changed)

    // The account page's forms.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool newsletter READ newsletter WRITE setNewsletter NOTIFY changed)
    Q_PROPERTY(QString prefilledEmail READ prefilledEmail NOTIFY changed)
    Q_PROPERTY(QString prefilledPassword READ prefilledPassword NOTIFY changed)
    Q_PROPERTY(bool accountExisted READ accountExisted NOTIFY changed)
    Q_PROPERTY(bool accountCreated READ accountCreated NOTIFY changed)
    // Said on the success view when reminders were turned on without their agent.
    Q_PROPERTY(bool remindersAgentMissing READ remindersAgentMissing NOTIFY changed)
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
    Q_PROPERTY(bool switchRunning READ switchRunning NOTIFY changed)
public:
    enum AccountStep { Form, Login, Notifications, Success };
    Q_ENUM(AccountStep)
    enum NewsletterAnswer { NewsletterClosed, NewsletterActivate, NewsletterWithout };
    Q_ENUM(NewsletterAnswer)

    explicit OnboardingScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~OnboardingScreenModel() override;

    int page() const { return _page; }
    bool pageAnimated() const { return _pageAnimated; }
    AccountStep accountStep() const { return AccountStep(int(_step)); }
    double progress() const { return onboardingProgress(_page, _step); }
    bool topBarShown() const { return _page != onboarding_pages::welcome; }
    QString leadingAction() const;
    QString uiFlag() const;
    QString courseCode() const { return _course.code(); }
    const Course &course() const { return _course; }
    bool courseChosen() const { return _courseChosen; }
    QString objective() const { return _objective.value_or(QString()); }
    int dailyMinutes() const { return _minutes.value_or(-1); }
    bool dailyTimeAnswered() const { return _dailyAnswered; }
    int level() const { return _level.value_or(-1); }
    std::optional<int> minutesChoice() const { return _minutes; }
    std::optional<int> levelChoice() const { return _level; }
    std::optional<QString> objectiveChoice() const { return _objective; }

    QAbstractItemModel *courseTiles() const { return _courseTiles; }
    QAbstractItemModel *objectiveRows() const { return _objectiveRows; }
    QAbstractItemModel *dailyRows() const { return _dailyRows; }
    QAbstractItemModel *levelRows() const { return _levelRows; }
    QAbstractItemModel *reassuranceCards() const { return _reassurance; }
    QAbstractItemModel *uiLanguages() const { return _uiLanguages; }
    const std::vector<LanguagePillsModel::Pill> &courseTileList() const { return _courseTiles->pills(); }
    const std::vector<OnboardingRowsModel::Row> &objectiveRowList() const { return _objectiveRows->rows(); }
    const std::vector<LanguagePillsModel::Pill> &uiLanguageList() const { return _uiLanguages->pills(); }
    double textScale() const { return _textScale; }

    QString objectiveQuestion() const;
    QString dailyTimeTitle() const;
    QString levelQuestion() const;
    QStringList welcomeTaglineParts() const;
    QString languageCoach() const;
    bool permissionPromptShown() const;
    QString courseCoach() const;
    QString recapLevel() const;
    QString recapLanguage() const;
    QString recapEngagement() const;
    QString recapObjective() const;

    bool busy() const { return _busy; }
    QString errorText() const { return _errorText; }
    bool newsletter() const { return _newsletter; }
    void setNewsletter(bool on);
    QString prefilledEmail() const { return _prefilledEmail.value_or(QString()); }
    QString prefilledPassword() const { return _prefilledPassword.value_or(QString()); }
    bool accountExisted() const { return _accountExisted; }
    bool accountCreated() const { return _accountCreated; }
    bool remindersAgentMissing() const { return _remindersAgentMissing; }
    bool syncRunning() const { return _syncRunning; }
    bool switchRunning() const { return _switchRunning; }

    // Page moves.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void openLogin();
    // Choices of the question pages, by row.
    Q_INVOKABLE void selectCourse(int row);
    Q_INVOKABLE void chooseObjective(int row);
    Q_INVOKABLE void chooseDailyTime(int row); // the last row is "don't know yet"
    Q_INVOKABLE void chooseLevel(int row);
    // The answer of the specialised-course dialog: true, false or null (dismissed).
    Q_INVOKABLE void answerCourseOffer(const QVariant &answer);
    // The interface-language sheet.
    Q_INVOKABLE void refreshUiLanguages();
    Q_INVOKABLE void chooseUiLanguage(int row);

    // Account page.
    Q_INVOKABLE void submitAccountForm(const QString &firstName, const QString &email, const QString &password);
    Q_INVOKABLE void answerNewsletterSheet(int answer);
    Q_INVOKABLE void signInWithAppleFromForm();
    Q_INVOKABLE void submitLogin(const QString &email, const QString &password);
    Q_INVOKABLE void signInWithAppleFromLogin();
    Q_INVOKABLE void openPasswordReset(const QString &email);
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void answerNotifications(bool yes);
    // The success view's button: a medium impact, then the finish.
    Q_INVOKABLE void done();
    // Writes the choices, marks onboarding done and goes home.
    Q_INVOKABLE void finish();

    // Galleries show a page or account view with sample answers, without storing anything.
    Q_INVOKABLE void showPreview(int page, int step, const QString &errorText = {});

    // The course-switch chain ends detached; tests wait on it.
    OneShot<> lastCourseSwitch() const { return _lastSwitch; }
    // The success view's haptic pattern; tests wait on it.
    OneShot<> hapticPattern() const { return _pattern; }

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
    void setError(const QString &text);
    void chooseCourse(const Course &course);
    void rebuild();
    void rebuildUiLanguages();
    std::shared_ptr<const AppLocalizations> texts() const;
    QString uiCode() const;
    QString learningLanguageTitle() const;
    QString courseLabelText() const;
    QString courseUnavailable(std::exception_ptr error) const;
    QString syncFailureText() const;

    static QCoro::Task<void> runObjectiveFollowUp(QPointer<OnboardingScreenModel> self, QString objective);
    static QCoro::Task<void> runSwitch(ProviderContainer *container, Course course, OneShot<> done);
    static QCoro::Task<void> runUiLanguage(QPointer<OnboardingScreenModel> self, QString code);
    static QCoro::Task<void> runAccountForm(QPointer<OnboardingScreenModel> self, QString firstName, QString email, QString password);
    static QCoro::Task<void> runApple(QPointer<OnboardingScreenModel> self, bool fromForm);
    static QCoro::Task<void> runLogin(QPointer<OnboardingScreenModel> self, QString email, QString password);
    static QCoro::Task<void> runAccountReady(QPointer<OnboardingScreenModel> self, bool created);
    static QCoro::Task<void> runNotifications(QPointer<OnboardingScreenModel> self, bool yes);
    static QCoro::Task<void> runHapticPattern(QPointer<OnboardingScreenModel> self, OneShot<> done);
    static QCoro::Task<void> runFinish(QPointer<OnboardingScreenModel> self);

    int _page = onboarding_pages::welcome;
    bool _pageAnimated = false;
    Course _course{QStringLiteral("en")};
    bool _courseChosen = false;
    std::optional<QString> _objective;
    QSet<QString> _offersShown;
    std::optional<int> _minutes;
    bool _dailyAnswered = false;
    std::optional<int> _level;
    OnboardingAccountStep _step = OnboardingAccountStep::form;
    int _loginOrigin = onboarding_pages::welcome;
    bool _accountCreated = true;
    bool _remindersAgentMissing = false;
    std::optional<QString> _prefilledEmail;
    std::optional<QString> _prefilledPassword;
    bool _accountExisted = false;

    bool _busy = false;
    QString _errorText;
    bool _newsletter = false;
    bool _newsletterSheetShown = false;
    bool _syncRunning = false;
    bool _switchRunning = false;
    bool _finishing = false;
    double _textScale = 1.0;
    QSet<QString> _hidden{QStringLiteral("pl")};

    std::optional<OneShot<bool>> _offerAnswer;
    std::optional<OneShot<int>> _newsletterAnswer;
    OneShot<> _lastSwitch;
    OneShot<> _pattern;

    LanguagePillsModel *_courseTiles = new LanguagePillsModel(this);
    OnboardingRowsModel *_objectiveRows = new OnboardingRowsModel(this);
    OnboardingRowsModel *_dailyRows = new OnboardingRowsModel(this);
    OnboardingRowsModel *_levelRows = new OnboardingRowsModel(this);
    OnboardingRowsModel *_reassurance = new OnboardingRowsModel(this);
    LanguagePillsModel *_uiLanguages = new LanguagePillsModel(this);
};

} // namespace tolva
