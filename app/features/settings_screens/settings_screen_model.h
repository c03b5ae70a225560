#pragma once

// The preferences screen ("/settings/preferences"): languages, the account card, the display
// and learning switches, reverse learning, audio speeds, the review size, the text size, the
// objective, reminders, dark mode, the game service, privacy and the tutorials. Every value
// comes from its provider; every change is written, then what reads it is invalidated.

#include "core/one_shot.h"
#include "core/view_question.h"
#include "features/device_settings/privacy_choice.h"
#include "core/state/provider_scope.h"
#include "features/settings/settings_provider.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

namespace tolva {

class AppLocalizations;

// The transcription switch's subtitle for a learning language; empty when it has none.
QString transcriptionLabel(const AppLocalizations &texts, const QString &learningLanguage);
// The review-size choices: 5 to 50 and the current size, ascending.
QList<int> reviewSizeChoices(int current);
// Index of the exact step among the text-size steps; 0 when it is none of them.
int textScaleStepIndex(double scale);
// True for a network failure: no connection, a broken one, or a time limit.
bool isNetworkFailure(std::exception_ptr error);

class SettingsScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool soundEffects READ soundEffects NOTIFY changed)
    Q_PROPERTY(bool images READ images NOTIFY changed)
    Q_PROPERTY(bool exampleOnFront READ exampleOnFront NOTIFY changed)
    Q_PROPERTY(bool transcription READ transcription NOTIFY changed)
    Q_PROPERTY(bool localNotifications READ localNotifications NOTIFY changed)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY changed)
    Q_PROPERTY(QString transcriptionLabel READ transcriptionLabelText NOTIFY changed)
    Q_PROPERTY(QString learningFlag READ learningFlag NOTIFY changed)
    Q_PROPERTY(QString courseLabel READ courseLabelText NOTIFY changed)
    Q_PROPERTY(QVariantList textScalePercents READ textScalePercents CONSTANT)
    Q_PROPERTY(QStringList uiLanguageNames READ uiLanguageNames NOTIFY changed)
    Q_PROPERTY(QStringList uiLanguageFlags READ uiLanguageFlags NOTIFY changed)
    Q_PROPERTY(int currentUiIndex READ currentUiIndex NOTIFY changed)
    Q_PROPERTY(bool languageSwitchLoading READ languageSwitchLoading NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QString accountEmail READ accountEmail NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(bool syncLoading READ syncLoading NOTIFY changed)
    Q_PROPERTY(bool reverseOn READ reverseOn NOTIFY changed)
    Q_PROPERTY(int reverseLevel READ reverseLevel NOTIFY changed)
    Q_PROPERTY(QString reverseSubtitle READ reverseSubtitle NOTIFY changed)
    Q_PROPERTY(int speechStep READ speechStep NOTIFY changed)
    Q_PROPERTY(int playbackStep READ playbackStep NOTIFY changed)
    Q_PROPERTY(QVariantList reviewSizes READ reviewSizes NOTIFY changed)
    Q_PROPERTY(int reviewSizeIndex READ reviewSizeIndex NOTIFY changed)
    Q_PROPERTY(int textScaleIndex READ textScaleIndex NOTIFY changed)
    Q_PROPERTY(QString objectiveLabel READ objectiveLabelText NOTIFY changed)
    Q_PROPERTY(bool showGameCenter READ showGameCenter NOTIFY changed)
    Q_PROPERTY(bool gameCenterOn READ gameCenterOn NOTIFY changed)
    Q_PROPERTY(bool privacyStatistics READ privacyStatistics NOTIFY changed)
    Q_PROPERTY(bool privacyAdMeasurement READ privacyAdMeasurement NOTIFY changed)
    Q_PROPERTY(bool privacyAdPersonalization READ privacyAdPersonalization NOTIFY changed)
    Q_PROPERTY(bool showAdConsent READ showAdConsent NOTIFY changed)
public:
    explicit SettingsScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    bool soundEffects() const { return _settings.soundEffects; }
    bool images() const { return _settings.images; }
    bool exampleOnFront() const { return _settings.exampleOnFront; }
    bool transcription() const { return _settings.transcription; }
    bool localNotifications() const { return _settings.localNotifications; }
    bool darkMode() const { return _settings.darkMode; }
    QString transcriptionLabelText() const;
    QString learningFlag() const;
    QString courseLabelText() const;
    QStringList uiLanguageNames() const;
    QStringList uiLanguageFlags() const;
    int currentUiIndex() const;
    bool languageSwitchLoading() const { return _switching; }
    bool hasAccount() const { return _account.email && !_account.email->isEmpty(); }
    QString accountEmail() const;
    QString lastSyncText() const;
    bool syncLoading() const { return _syncLoading; }
    bool reverseOn() const { return _reverseEnabled && _reverseLevel >= 0; }
    int reverseLevel() const { return std::clamp(_reverseLevel, 0, 20); }
    QString reverseSubtitle() const;
    int speechStep() const { return _speeds.speech; }
    int playbackStep() const { return _speeds.playback; }
    QVariantList reviewSizes() const;
    int reviewSizeIndex() const;
    int textScaleIndex() const { return textScaleStepIndex(_textScale); }
    QString objectiveLabelText() const;
    bool showGameCenter() const { return _gameCenterAvailable; }
    bool gameCenterOn() const { return _gameCenterOn; }
    bool privacyStatistics() const { return _privacy.statistics; }
    bool privacyAdMeasurement() const { return _privacy.adMeasurement; }
    bool privacyAdPersonalization() const { return _privacy.adPersonalization; }
    // The advertising switches, as on the consent screen: only where tracking is allowed (or
    // one of them is on, so that it can be turned off).
    bool showAdConsent() const { return _trackingAllowed || _privacy.adMeasurement || _privacy.adPersonalization; }

    // "soundEffects", "images", "exampleOnFront", "transcription" or "darkMode".
    Q_INVOKABLE void setSwitch(const QString &name, bool value);
    Q_INVOKABLE void setReminders(bool value);
    Q_INVOKABLE void setGameCenter(bool value);
    // "statistics", "adMeasurement" or "adPersonalization".
    Q_INVOKABLE void setPrivacy(const QString &purpose, bool value);
    Q_INVOKABLE void chooseUiLanguage(int index);
    Q_INVOKABLE void setReverseEnabled(bool on);
    Q_INVOKABLE void setReverseLevel(int level);
    Q_INVOKABLE void setSpeechStep(int step);
    Q_INVOKABLE void setPlaybackStep(int step);
    Q_INVOKABLE void setReviewSize(int size);
    // The percentage text of a text-size slider position ("115 %").
    Q_INVOKABLE QString textScalePercent(int index) const;
    // The same percentage as a number (what a screen reader says as the slider's value).
    Q_INVOKABLE int textScalePercentValue(int index) const;
    // Those of every step, in order.
    QVariantList textScalePercents() const;
    // The end of a drag: publishes and stores that step.
    Q_INVOKABLE void commitTextScale(int index);
    Q_INVOKABLE void openObjective();
    Q_INVOKABLE void resetTutorials();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void requestDeletion();
    // The answer of confirmation `question` (0: the one asked last).
    Q_INVOKABLE void answerConfirm(bool confirmed, int question = 0);
    Q_INVOKABLE void retry();

    // The running step, for tests.
    OneShot<> running() const { return _running; }

signals:
    void changed();
    void snackRequested(const QString &text);
    void confirmRequested(const QString &title, const QString &text, const QString &confirmLabel, const QString &cancelLabel,
                          bool destructive, int question);
    void messageRequested(const QString &title, const QString &text, const QString &closeLabel);

private:
    using Self = QPointer<SettingsScreenModel>;
    void start(QCoro::Task<void> task);
    QCoro::Task<bool> confirm(QString titleKey, QString textKey, QString confirmKey, bool destructive);
    static QCoro::Task<void> runUiSwitch(Self self, QString code);
    static QCoro::Task<void> runSync(Self self);
    static QCoro::Task<void> runSignOut(Self self);
    static QCoro::Task<void> runDeletionRequest(Self self);
    static QCoro::Task<void> saveReverse(Self self, bool enabled, std::optional<int> level);
    static QCoro::Task<void> saveSpeed(Self self, bool speech, int step);
    static QCoro::Task<void> runObjective(Self self);
    QList<QLocale> uiLocales() const;

    int _shown = 0;
    AppSettings _settings;
    AccountState _account;
    bool _syncLoading = false;
    bool _switching = false;
    bool _reverseEnabled = false;
    int _reverseLevel = -1;
    AudioSpeedSteps _speeds;
    int _reviewSize = 50;
    double _textScale = 1.0;
    QString _objective;
    bool _gameCenterAvailable = false;
    bool _gameCenterOn = false;
    PrivacyChoice _privacy;
    bool _trackingAllowed = false;
    ViewQuestion _confirm;
    OneShot<> _running;
};

} // namespace tolva
