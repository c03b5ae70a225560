#pragma once

// The root of the mounted application: theme, interface language, text size and short
// notices for the shell; foreground time; the refreshes on coming back to the foreground; the
// recovery of missing content when the network comes back; the intake of shared text.

#include "core/state/provider_scope.h"
#include "core/widgets/app_lifecycle.h"
#include "features/sync/connectivity.h"

#include <QLocale>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tolva {

class MissingContentRecovery;

// The notice that rows wait for the password stays long enough to read where to type it.
inline constexpr int kSyncWaitNoticeMs = 8000;

class TolvaAppModel : public tolva::ProviderModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY darkModeChanged)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY textScaleChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeNameChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    explicit TolvaAppModel(QObject *parent = nullptr, ProviderContainer *container = nullptr,
                           AppLifecycle *lifecycle = nullptr);
    ~TolvaAppModel() override;

    bool darkMode() const { return _darkMode; }
    qreal textScale() const { return _textScale; }
    QString localeName() const { return _localeName; }
    QString title() const { return QStringLiteral("Quendrel"); }

    // Activity for the foreground count. Called by the application-wide event filter on every
    // press, touch, key press and drag (a move with a button held); hovering is not activity.
    void touch();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The engine is known once QML has made the model: the interface language is given to it.
    void classBegin() override {}
    void componentComplete() override;
    // Follows the window's visibility in the life cycle.
    Q_INVOKABLE void watchWindow(QObject *window);
    // After the first frame.
    Q_INVOKABLE void firstFrame();

    void lifecycleChanged(AppLifecycleState state);

signals:
    void darkModeChanged();
    void textScaleChanged();
    void localeNameChanged();
    // A short notice (hides the current one first), shown for `durationMs`.
    void notice(const QString &text, int durationMs);

private:
    void flushForegroundTime();
    // The interface language reaches Qt: the default locale (number and date formats, standard
    // controls) and the QML engine's UI language.
    void applyLocaleToToolkit();
    void networkChanged(const QList<ConnectivityResult> &state);

    bool _darkMode = false;
    qreal _textScale = 1.0;
    QString _localeName;
    std::optional<QLocale> _locale;
    QPointer<AppLifecycle> _lifecycle;
    std::shared_ptr<MissingContentRecovery> _recovery;
    std::shared_ptr<ConnectivitySource> _connectivity;
    std::optional<QList<ConnectivityResult>> _lastNetwork;
    bool _firstFrameDone = false;
    int _recordingNoticesSeen = 0;
    int _supportNoticesSeen = 0;
    int _cardSavedNoticesSeen = 0;
    int _syncWaitNoticesSeen = 0;
};

} // namespace tolva
