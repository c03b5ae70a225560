#pragma once

// The start-up: `main`'s steps (keychain check, consent, observability, hooks, splash) and the
// boot proper, which opens the current course's database, brings its content up to date,
// builds the state container with its start-up overrides, restores the learner's state,
// mounts the application and starts the background work. A failed boot shows the error screen,
// whose retry runs the boot again; a failure after the mount is logged and the application
// stays (its screens live on the container).

#include "core/analytics/analytics.h"
#include "features/content/content_steps.h"
#include "features/content/content_store.h"
#include "core/database/app_database.h"
#include "core/state/provider_container.h"
#include "features/device_settings/global_param_store.h"
#include "features/device_settings/install_marker.h"
#include "features/device_settings/privacy_choice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tolva {

// Whether a message of Qt's reaches crash reporting as a toolkit error: a critical or fatal
// message from QML, or a script error that the QML engine reports as a warning. QML's other
// warnings (a category without a name, a binding loop) are printed only.
bool isToolkitErrorMessage(QtMsgType type, const char *category, const QString &message);

// The outside operations the start-up calls, replaceable in tests. Defaults are the
// application's.
struct BootServices {
    std::function<QCoro::Task<PreviousInstallKeychain>()> forgetPreviousInstallKeychain;
    std::function<std::shared_ptr<Keychain>()> keychain;
    // Each gives the analytics back-end that the containers of the boot then send events to:
    // the crash-and-event one (none when it failed), then that one wrapped with product analytics.
    std::function<QCoro::Task<AnalyticsPtr>(std::optional<PrivacyChoice>)> initFirebase;
    std::function<QCoro::Task<AnalyticsPtr>(std::optional<PrivacyChoice>, AnalyticsPtr)> initPostHog;
    std::function<void()> registerPushBackgroundHandler;

    std::function<QCoro::Task<void>(std::shared_ptr<GlobalParamStore>)> migrateLegacySingleDatabaseIfNeeded;
    std::function<AppDatabasePtr(const Course &)> openDatabase;
    std::function<QCoro::Task<QString>(const GlobalParamStore &, const QString &)> bootTranslationLanguage;
    std::function<QCoro::Task<void>(AppDatabasePtr, Course)> seedShippedContentIfNeeded;
    std::function<QCoro::Task<bool>(AppDatabasePtr, QString)> contentTranslationMismatch;
    // The last two arguments are the content store's base and the time limit of the whole update.
    std::function<QCoro::Task<bool>(AppDatabasePtr, Course, bool, QString, QString, qint64)> updateContentIfStale;
    std::function<QCoro::Task<LegacyImportAttempt>(AppDatabasePtr, Course, std::shared_ptr<GlobalParamStore>, QString)>
        importLegacyProgressionIfAny;
    std::function<QCoro::Task<void>(AppDatabasePtr, QString, QString)> reflectUserCardsIntoCards;

    // Added after the start-up overrides (tests replace services of the container here).
    std::vector<Override> extraOverrides;
    // Where the start-up's content update and the container (contentStoreBaseProvider) read
    // the content store.
    QString contentStoreBase = kContentStoreBase;
    // Called after each step of `main` and the boot with the step's name, e.g. "A2", "B14".
    std::function<void(const QString &)> onStep;

    static BootServices application();
};

// What the window shows; QML binds to it (`Boot` in the module Tolva).
class Boot : public QObject {
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY stageChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stageChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY stageChanged)
    // A damaged course database: the error screen also offers to start again with an empty
    // course (the damaged file is kept aside).
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY stageChanged)
    Q_PROPERTY(QString startOverLabel READ startOverLabel NOTIFY stageChanged)
    Q_PROPERTY(QString startOverNote READ startOverNote NOTIFY stageChanged)
public:
    enum class Stage { None, Splash, Error, App };
    Q_ENUM(Stage)

    explicit Boot(BootServices services = BootServices::application(), QObject *parent = nullptr);
    ~Boot() override;

    // `main`'s steps, then the boot.
    QCoro::Task<void> runMain();
    // The boot proper; never fails: a failure shows the error screen.
    QCoro::Task<void> bootAndRun();
    // The error screen's button: the splash again and a new boot, not awaited. Only from the
    // error screen: a mounted application is never booted again under its screens.
    Q_INVOKABLE void retry();
    // Before the process ends: records the running foreground span and waits for the writes in
    // flight (an answer, a session's end), all within `limitMs`.
    QCoro::Task<void> finishWritesBeforeExit(qint64 limitMs = kExitWriteLimitMs);
    // The error screen's other button when the course database is damaged: the damaged file
    // (with its -wal and -shm) is moved aside, the splash is shown and the boot runs again,
    // which starts an empty course. Not awaited.
    Q_INVOKABLE void startOver();
    QCoro::Task<void> startOverAndBoot();

    Stage stage() const { return _stage; }
    QString errorTitle() const;
    QString errorText() const { return _errorText; }
    QString retryLabel() const;
    bool canStartOver() const { return _stage == Stage::Error && !_damagedPath.isEmpty(); }
    QString startOverLabel() const;
    QString startOverNote() const;

    ProviderContainer *container() const { return _container.get(); }
    // The device's language code; the error screen is French on a French device.
    void setDeviceLanguage(const QString &code) { _deviceLanguage = code; }

    static Boot *instance();

    // The limits of the content update: 15 s, or 45 s when the content is in another language.
    static constexpr qint64 kContentUpdateLimitMs = 15000;
    static constexpr qint64 kContentUpdateMismatchLimitMs = 45000;
    // How long the exit waits for the foreground time and the writes in flight.
    static constexpr qint64 kExitWriteLimitMs = 2000;

signals:
    void stageChanged();
    // After each mount (application or error screen); the host may be told of the first frame.
    void mounted();

private:
    QCoro::Task<std::optional<PrivacyChoice>> readPrivacyChoice();
    QCoro::Task<void> reportBaseUserProperties();
    // After the mount: the saved password (a secret, from a keychain that may be slow) ends
    // onboarding when nothing else did, and its absence is reported for an adopted account.
    QCoro::Task<void> checkSavedPassword(bool onboardingDone, bool accountAdopted);
    void step(const QString &name);
    void setStage(Stage stage);
    void startJobs();

    BootServices _services;
    Stage _stage = Stage::None;
    QString _errorText;
    QString _deviceLanguage;
    std::unique_ptr<ProviderContainer> _container;
    // The back-end that `main`'s steps started; none before them.
    AnalyticsPtr _analytics;
    AppDatabasePtr _failedDatabase;
    // The course database file of a boot that failed because the file is damaged.
    QString _damagedPath;
};

// What QML knows as `Boot`: the current start-up, whichever it is. It lives as long as the
// process and follows each Boot made (a QML singleton resolves once per engine, and an engine may
// outlive a start-up: tools and tests start the application again in one process).
class BootState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Boot)
    QML_SINGLETON
public:
    // The start-up made by main(); tools that render screens alone get an idle one.
    static BootState *create(QQmlEngine *, QJSEngine *);

private:
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY stageChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stageChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY stageChanged)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY stageChanged)
    Q_PROPERTY(QString startOverLabel READ startOverLabel NOTIFY stageChanged)
    Q_PROPERTY(QString startOverNote READ startOverNote NOTIFY stageChanged)
public:
    // Boot::Stage, value for value.
    enum class Stage { None, Splash, Error, App };
    Q_ENUM(Stage)

    static BootState &instance();
    // The start-up that QML shows from now on (none: the stage is None).
    void follow(Boot *boot);

    Stage stage() const { return _boot ? Stage(int(_boot->stage())) : Stage::None; }
    QString errorTitle() const { return _boot ? _boot->errorTitle() : QString(); }
    QString errorText() const { return _boot ? _boot->errorText() : QString(); }
    QString retryLabel() const { return _boot ? _boot->retryLabel() : QString(); }
    bool canStartOver() const { return _boot && _boot->canStartOver(); }
    QString startOverLabel() const { return _boot ? _boot->startOverLabel() : QString(); }
    QString startOverNote() const { return _boot ? _boot->startOverNote() : QString(); }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void startOver();

signals:
    void stageChanged();

private:
    BootState() = default;

    QPointer<Boot> _boot;
    QMetaObject::Connection _followed;
};

} // namespace tolva
