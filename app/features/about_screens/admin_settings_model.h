#pragma once

// The administration screen ("/settings/admin"): the build, the start-up diagnostics and the
// maintenance tools. Its texts are French and shown as they stand.

#include "core/state/provider_scope.h"
#include "features/sync/sync_controller.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class AdminSettingsModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList buildLines READ buildLines CONSTANT)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool bonusUnlocked READ bonusUnlocked NOTIFY bonusUnlockedChanged)
public:
    explicit AdminSettingsModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QStringList buildLines() const;
    QString diagnostics() const;
    bool bonusUnlocked() const;

    Q_INVOKABLE void replayWizard();
    Q_INVOKABLE void setBonusUnlocked(bool unlocked);
    Q_INVOKABLE void testNotifications();
    Q_INVOKABLE void copyPushToken();
    Q_INVOKABLE void simulatePush();
    Q_INVOKABLE void forceSync();
    Q_INVOKABLE void forgetAccount();
    Q_INVOKABLE void reloadContent();
    Q_INVOKABLE void clearImageCache();

signals:
    void diagnosticsChanged();
    void bonusUnlockedChanged();
    // A snack bar of `durationMs`.
    void notice(const QString &text, int durationMs);

private:
    static QCoro::Task<void> runTestNotifications(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runCopyPushToken(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runSimulatePush(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runForceSync(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runForgetAccount(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runReloadContent(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runReplayWizard(QPointer<AdminSettingsModel> self);
    static QCoro::Task<void> runClearImageCache(QPointer<AdminSettingsModel> self);
};

// Forgets the saved account (the course database's identity, the password and the device's
// e-mail) once no synchronisation runs, holding the others off meanwhile; the learner's
// progress stays.
QCoro::Task<void> adminForgetAccount(QPointer<ProviderContainer> container);

// The result line of a forced synchronisation.
QString adminSyncMessage(const SyncControllerState &state);

} // namespace tolva
