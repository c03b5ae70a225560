/*
 * Backs the administration screen with build lines, start-up diagnostics, the bonus-lock switch
 * and maintenance actions. Each invokable action hands a static coroutine, given a QPointer to the
 * model, to startDetached. The coroutines re-check the model and the provider container after
 * awaiting, because either may be gone by then, and report through the notice signal with a French
 * snack-bar text. Actions that catch failures keep them in an exception_ptr and describe them with
 * describeError, so success and failure share the single notice emitted at the end.
 */
#include "features/about_screens/admin_settings_model.h"

#include "features/account/credential_store.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "features/content/content_store.h"
#include "core/async.h"
#include "core/boot_diagnostics.h"
#include "core/clock.h"
#include "features/content/content_update.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/storage/app_directories.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/device_settings/global_param_store.h"
#include "features/exploration/explore_card.h"
#include "features/images/card_image.h"
#include "features/images/card_image_network.h"
#include "features/exploration/exploration_providers.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/localization/platform_app_locale.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notifications.h"
#include "features/notifications/push_service.h"
#include "features/notifications/reminder_autostart.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/progress/bonus_repository.h"
#include "features/settings_screens/sign_out.h"
#include "features/account/account_session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkDiskCache>

namespace tolva {

namespace {
// Duration of the notice that reports the outcome of a longer action: tests, sync and content
// reload.
constexpr int kAdminResultMs = 6000;
// Duration of short confirmations such as the push-token, forgotten-account and cache notices.
constexpr int kAdminNoticeMs = 4000;

QString adminErrorText(std::exception_ptr error)
{
    return describeError(error).text;
}
} // namespace

AdminSettingsModel::AdminSettingsModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Forwards boot-diagnostics updates so QML re-reads the diagnostics property while the screen
    // is open.
    connect(&BootDiagnostics::instance(), &BootDiagnostics::linesChanged, this, &AdminSettingsModel::diagnosticsChanged);
}

QStringList AdminSettingsModel::buildLines() const
{
    // Without a container, the lines show a default-constructed AppConfig.
    const AppConfig config = hasContainer() ? read(appConfigProvider) : AppConfig();
    return {QStringLiteral("app: ") + config.environment, QStringLiteral("langue cible: ") + config.defaultTargetLanguage,
            QStringLiteral("traduction contenu: ") + config.shippedContentTranslation,
            QStringLiteral("version contenu: ") + QString::number(config.contentVersion), QStringLiteral("mode: release")};
}

QString AdminSettingsModel::diagnostics() const
{
    const QStringList lines = bootDiagnostics();
    // An empty diagnostics list is shown as "(vide)" rather than a blank area.
    return lines.isEmpty() ? QStringLiteral("(vide)") : lines.join(QLatin1Char('\n'));
}

bool AdminSettingsModel::bonusUnlocked() const
{
    return bonusLockLifted();
}

void AdminSettingsModel::setBonusUnlocked(bool unlocked)
{
    // The flag is stored first and the signal follows, so a QML re-read sees the new value.
    setBonusLockLifted(unlocked);
    emit bonusUnlockedChanged();
    // The category, bonus-pack and bonus-card providers are invalidated so the explore lists
    // rebuild with or without the bonus content. Without a container, only the flag changes.
    if (const QPointer<ProviderContainer> c = containerHandle()) {
        categoryCardsProvider.invalidateAll(*c);
        c->invalidate(bonusPacksProvider);
        bonusCardsProvider.invalidateAll(*c);
    }
}

void AdminSettingsModel::replayWizard()
{
    startDetached(runReplayWizard(this));
}

QCoro::Task<void> AdminSettingsModel::runReplayWizard(QPointer<AdminSettingsModel> self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    if (!c)
        co_return;
    // Marking the wizard as not shown comes first, so the wizard runs again at the next start even
    // if the rest is interrupted.
    const auto settings = c->read(settingsRepositoryProvider);
    co_await settings->setVariable(settings_keys::wizardShown, QStringLiteral("false"));
    // The container may have been destroyed during the await; every later step needs it.
    if (!c)
        co_return;
    // The interface language goes back to the device's for the replay.
    const LanguageChoiceKeys languages(*c->read(globalParamStoreProvider));
    co_await languages.clearUiLanguage();
    co_await PlatformAppLocale::clear();
    if (!c)
        co_return;
    // After the stored choices are cleared, the live locale is set to the device's own, and only
    // then is onboarding replayed, so the wizard opens in that language.
    c->readNotifier(appLocaleProvider).set(deviceUiLocale());
    c->readNotifier(onboardingDoneProvider).replay();
}

void AdminSettingsModel::testNotifications()
{
    startDetached(runTestNotifications(this));
}

QCoro::Task<void> AdminSettingsModel::runTestNotifications(QPointer<AdminSettingsModel> self)
{
    QString message;
    std::exception_ptr failure;
    try {
        QPointer<ProviderContainer> c(self->containerHandle());
        if (!c)
            co_return;
        const auto settings = c->read(settingsRepositoryProvider);
        const auto notifier = c->read(notificationSinkProvider);
        // Reminders count as activated only when both the autostart setting and the stored
        // local-notification flag allow them on this device.
        const bool activated =
            remindersOnForThisDevice(c->read(reminderAutostartProvider), co_await settings->localNotificationsActivated());
        // Permission is requested only when reminders are activated and not yet granted. Otherwise
        // the current permission is kept.
        bool granted = co_await notifier->hasPermission();
        if (activated && !granted) {
            granted = co_await notifier->requestPermission();
        }
        // Returning here, or earlier, ends the task without a notice.
        if (!c)
            co_return;
        // The refresh reschedules the reminders, which happens before the message is chosen so the
        // message describes what was scheduled.
        co_await c->readNotifier(notificationsProvider).refresh(true);
        // The message checks activation first, then permission, so a device with reminders off
        // gets the activation hint even when permission is also missing.
        if (!activated)
            message = QStringLiteral("Notifs DÉSACTIVÉES dans les réglages → rien planifié. Active-les d’abord.");
        else if (!granted)
            message = QStringLiteral("Permission système REFUSÉE → rien ne s’affichera. Réactive-la dans les réglages OS.");
        else
            message = QStringLiteral("Notifications de test programmées (toutes les 15 s). Passe en arrière-plan.");
    } catch (...) {
        // Any exception is kept rather than rethrown, so the outcome still reaches the screen as a
        // failure notice.
        failure = std::current_exception();
    }
    if (failure)
        message = QStringLiteral("ÉCHEC notif test : ") + adminErrorText(failure);
    // The model may have been destroyed while the task was suspended. In that case no notice is
    // emitted.
    if (self)
        emit self->notice(message, kAdminResultMs);
}

void AdminSettingsModel::copyPushToken()
{
    startDetached(runCopyPushToken(this));
}

QCoro::Task<void> AdminSettingsModel::runCopyPushToken(QPointer<AdminSettingsModel> self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    if (!c)
        co_return;
    std::optional<QString> token;
    try {
        // The live token from the push service comes first. Any exception it throws counts the
        // same as having no token.
        token = c->read(pushServiceProvider)->currentToken();
    } catch (...) {
        token.reset();
    }
    // A missing or empty live token falls back to the token saved in the local settings.
    if (!token || token->isEmpty()) {
        const auto settings = c->read(settingsRepositoryProvider);
        token = co_await settings->localParam(settings_keys::fcmToken);
    }
    if (!self)
        co_return;
    // The token goes to the clipboard and the screen only, never to the logs.
    if (token && !token->isEmpty()) {
        // The clipboard may be absent. The notice still shows the token.
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(*token);
        emit self->notice(QStringLiteral("Token FCM copié — ") + *token, kAdminNoticeMs);
    } else {
        emit self->notice(QStringLiteral("Aucun token FCM disponible (permission notifications jamais accordée ?)"), kAdminNoticeMs);
    }
}

void AdminSettingsModel::simulatePush()
{
    startDetached(runSimulatePush(this));
}

QCoro::Task<void> AdminSettingsModel::runSimulatePush(QPointer<AdminSettingsModel> self)
{
    QString message;
    std::exception_ptr failure;
    try {
        // Without a notification sink the task ends with no notice.
        const auto notifier = self->read(notificationSinkProvider);
        if (!notifier)
            co_return;
        co_await notifier->init();
        // The permission answer only changes the message. The notification is scheduled either
        // way.
        const bool granted = co_await notifier->requestPermission();
        ScheduledNotification n;
        // A fixed id, so repeated simulations use the same id.
        n.id = 999000;
        n.title = QStringLiteral("Quendrel (test)");
        n.body = QStringLiteral("Ceci est un push de test. Tape pour ouvrir.");
        // Five seconds from the clock's now, which matches the "5 s" in the success message.
        n.when = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs() + 5000);
        n.payload = QStringLiteral("quendrel://home");
        co_await notifier->schedule(n);
        message = granted ? QStringLiteral("Notif programmée (5 s). Passe en arrière-plan.")
                          : QStringLiteral("Permission système REFUSÉE → iOS n’affichera rien. Active les notifs dans Réglages iOS.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        message = QStringLiteral("ÉCHEC notif : ") + adminErrorText(failure);
    if (self)
        emit self->notice(message, kAdminResultMs);
}

// An error takes precedence over any summary. Without a summary, only the trigger is reported.
QString adminSyncMessage(const SyncControllerState &state)
{
    if (state.hasError())
        return QStringLiteral("ÉCHEC sync : ") + adminErrorText(state.error);
    if (!state.summary)
        return QStringLiteral("Synchronisation déclenchée.");
    // Rows received are summed over all tables in a 64-bit counter. For example, tables with 3 and
    // 2 rows, sent 4 and received 1 give "Sync OK — 4 envoyée(s), 5 reçue(s), 1 maj serveur."
    qint64 received = 0;
    for (const auto &[table, rows] : state.summary->rowsPerTable)
        received += rows;
    return QStringLiteral("Sync OK — ") + QString::number(state.summary->sent) + QStringLiteral(" envoyée(s), ") +
           QString::number(received) + QStringLiteral(" reçue(s), ") + QString::number(state.summary->received) +
           QStringLiteral(" maj serveur.");
}

void AdminSettingsModel::forceSync()
{
    startDetached(runForceSync(this));
}

QCoro::Task<void> AdminSettingsModel::runForceSync(QPointer<AdminSettingsModel> self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    if (!c)
        co_return;
    // The message is built from the controller's state as it is once the sync has finished.
    co_await c->readNotifier(syncControllerProvider).syncWithSavedAccount();
    if (!self || !c)
        co_return;
    emit self->notice(adminSyncMessage(c->read(syncControllerProvider)), kAdminResultMs);
}

namespace {
// The saved e-mail is cleared only after the account is forgotten. If forgetting throws, the
// e-mail stays.
QCoro::Task<void> forgetAccountAndItsEmail(CredentialStorePtr credentials, AppDatabasePtr db, std::shared_ptr<GlobalParamStore> store)
{
    co_await tolva::forgetAccount(std::move(credentials), std::move(db));
    co_await store->clearAccountEmail();
}
} // namespace

QCoro::Task<void> adminForgetAccount(QPointer<ProviderContainer> container)
{
    // The three dependencies are read before the exclusive section starts, so the work inside it
    // no longer needs the container.
    const CredentialStorePtr credentials = container->read(credentialStoreProvider);
    const AppDatabasePtr db = container->read(appDatabaseProvider);
    const auto store = container->read(globalParamStoreProvider);
    // Inside the synchronisation's exclusive section, as a sign-out: a synchronisation running
    // now would write the account again after it was forgotten.
    co_await container->readNotifier(syncControllerProvider).runExclusive([credentials, db, store]() -> QCoro::Task<void> {
        // The lambda is not itself a coroutine: it passes its captures as arguments to a free
        // coroutine, which keeps them in its own frame. A capturing coroutine lambda would lose
        // its captures once the lambda object is destroyed, while the task is still suspended.
        return forgetAccountAndItsEmail(credentials, db, store);
    });
}

void AdminSettingsModel::forgetAccount()
{
    startDetached(runForgetAccount(this));
}

QCoro::Task<void> AdminSettingsModel::runForgetAccount(QPointer<AdminSettingsModel> self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    if (!c)
        co_return;
    co_await adminForgetAccount(c);
    if (!c)
        co_return;
    // The account state is invalidated so screens that show the account re-read it as forgotten.
    c->invalidate(accountStateProvider);
    if (self)
        emit self->notice(QStringLiteral("Compte oublié."), kAdminNoticeMs);
}

void AdminSettingsModel::reloadContent()
{
    // An immediate notice, because the reload can take a while. The outcome follows with the
    // longer duration.
    emit notice(QStringLiteral("Rechargement du contenu…"), kAdminNoticeMs);
    startDetached(runReloadContent(this));
}

QCoro::Task<void> AdminSettingsModel::runReloadContent(QPointer<AdminSettingsModel> self)
{
    QString message;
    std::exception_ptr failure;
    try {
        const AppDatabasePtr db = self->read(appDatabaseProvider);
        // Without a database the task ends with no outcome notice, leaving only the first one.
        if (!db)
            co_return;
        // The course, locale and content-store base are read now, as the reload starts. The third
        // argument is passed as true.
        co_await updateContentIfStale(db, self->read(courseProvider), true, uiLanguageCode(self->read(appLocaleProvider)),
                                      self->read(contentStoreBaseProvider));
        message = QStringLiteral("Contenu rechargé depuis S3.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        message = QStringLiteral("ÉCHEC rechargement : ") + adminErrorText(failure);
    if (self)
        emit self->notice(message, kAdminResultMs);
}

void AdminSettingsModel::clearImageCache()
{
    startDetached(runClearImageCache(this));
}

QCoro::Task<void> AdminSettingsModel::runClearImageCache(QPointer<AdminSettingsModel> self)
{
    // The pictures in memory and those on screen, then the downloaded pictures on disk.
    CardImageMemory::instance().clear();
    // A temporary disk cache is pointed at the card-image folder only to clear the files stored
    // there.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(cardImageCacheFolder());
    cache.clear();
    // A zero delay lets the event loop run once before the confirmation is emitted.
    co_await delay(0);
    if (self)
        emit self->notice(QStringLiteral("Cache images vidé."), kAdminNoticeMs);
}

} // namespace tolva
