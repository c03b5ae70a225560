/*
 * Backs the settings screen. The constructor watches about fifteen providers and copies each value
 * into a field, emitting `changed` on every update; the getters derive labels from those fields
 * and from live provider reads. Each action starts a coroutine through `start`, which replaces
 * `_running` with a fresh one-shot handed to `settingWhenDone`. The coroutines take a `Self` guard
 * and a `QPointer` to the container, and check them again after awaits before touching the model
 * or container. Questions to the learner pass through `confirm`, which emits `confirmRequested`
 * with a question number that the view hands back through `answerConfirm`.
 */
#include "features/settings_screens/settings_screen_model.h"

#include "features/account/credential_store.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "core/network/http_errors.h"
#include "features/device_settings/global_param_store.h"
#include "features/course_database/settings_repository.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/crisp_support/crisp_support.h"
#include "features/game_center/game_center_reporter.h"
#include "features/languages/language_providers.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/notifications/notifications.h"
#include "features/notifications/reminder_autostart.h"
#include "core/routing/objective_choice_opener.h"
#include "features/onboarding/course_catalog.h"
#include "features/privacy/privacy_provider.h"
#include "features/settings_screens/sign_out.h"
#include "features/settings/text_scale.h"
#include "features/sync/connectivity.h"
#include "features/sync/reconnect_sync.h"
#include "features/sync/sync_result.h"
#include "features/tutorial/tutorial_repository.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"
#include "core/utils/date_format.h"

#include <QDateTime>
#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
// The stored objective, for the objective card.
const FutureProvider<QString> settingsObjectiveProvider(QStringLiteral("settingsObjectiveProvider"), [](Ref ref) -> QCoro::Task<QString> {
    // A missing objective becomes an empty string, which `objectiveLabelText` shows as no label.
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    co_return (co_await settings->chosenLearningObjective()).value_or(QString());
});

const QString kSettingsTag = QStringLiteral("settings");
} // namespace

// Only these five learning languages have a transcription label; any other gives an empty string.
QString transcriptionLabel(const AppLocalizations &texts, const QString &learningLanguage)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"zh", "settingsTranscriptionLabelZh"}, {"ja", "settingsTranscriptionLabelJa"}, {"ko", "settingsTranscriptionLabelKo"},
        {"ru", "settingsTranscriptionLabelRu"}, {"ar", "settingsTranscriptionLabelAr"},
    };
    for (const auto &[code, key] : labels)
        if (learningLanguage == QLatin1String(code))
            return texts.message(QString::fromLatin1(key));
    return {};
}

QList<int> reviewSizeChoices(int current)
{
    // A current size of 15 gives 5, 10, 15, 20, 30, 40, 50. A preset value is not added twice.
    QList<int> sizes = {5, 10, 20, 30, 40, 50};
    if (!sizes.contains(current))
        sizes.push_back(current);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

int textScaleStepIndex(double scale)
{
    // Exact comparison works because stored scales pass through `snapTextScale` and are table
    // values; anything else maps to the first step.
    for (int i = 0; i < int(std::size(kTextScaleSteps)); ++i)
        if (kTextScaleSteps[i] == scale)
            return i;
    return 0;
}

bool isNetworkFailure(std::exception_ptr error)
{
    try {
        // Only connection errors and timeouts count as network failures; every other exception
        // yields false.
        std::rethrow_exception(error);
    } catch (const HttpConnectionError &) {
        return true;
    } catch (const TimeoutError &) {
        return true;
    } catch (...) {
        return false;
    }
}

SettingsScreenModel::SettingsScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Set at construction, before any action has replaced it with its own one-shot.
    _running.set();
    // Without a container every field keeps its default and no provider is watched.
    if (!hasContainer())
        return;
    watch(settingsProvider, [this](const AsyncValue<AppSettings> &v) {
        _shown = int(asyncViewShown(v));
        // While reloading or after an error the previous settings stay on screen; only `_shown`
        // changes.
        if (const AppSettings *s = v.valueOrNull()) {
            _settings = *s;
            // The switch shows this device's answer when it has one.
            _settings.localNotifications = remindersOnForThisDevice(read(reminderAutostartProvider), s->localNotifications);
        }
        emit changed();
    });
    watch(accountStateProvider, [this](const AsyncValue<AccountState> &v) {
        if (const AccountState *a = v.valueOrNull())
            _account = *a;
        emit changed();
    });
    watch(syncControllerProvider, [this](const SyncControllerState &s) {
        _syncLoading = s.isLoading();
        emit changed();
    });
    watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &s) {
        _switching = s.isLoading();
        emit changed();
    });
    watch(reverseLearningProvider, [this](const AsyncValue<ReverseLearning> &v) {
        const ReverseLearning *r = v.valueOrNull();
        // An unknown reverse-learning state shows as off, with level -1.
        _reverseEnabled = r && r->enabled;
        _reverseLevel = r ? r->fromLevel : -1;
        emit changed();
    });
    watch(audioSpeedsUiProvider, [this](const AsyncValue<AudioSpeedSteps> &v) {
        // While loading, both sliders show step 10.
        _speeds = v.valueOrNull() ? *v.valueOrNull() : AudioSpeedSteps{};
        emit changed();
    });
    watch(reviewSessionCapProvider, [this](const AsyncValue<int> &v) {
        // Falls back to 50 while the cap loads or fails.
        _reviewSize = v.valueOrNull() ? *v.valueOrNull() : 50;
        emit changed();
    });
    watch(textScaleProvider, [this](const double &scale) {
        _textScale = scale;
        emit changed();
    });
    watch(settingsObjectiveProvider, [this](const AsyncValue<QString> &v) {
        _objective = v.valueOrNull() ? *v.valueOrNull() : QString();
        emit changed();
    });
    watch(gameCenterAvailableProvider, [this](const bool &available) {
        _gameCenterAvailable = available;
        emit changed();
    });
    watch(gameCenterProvider, [this](const AsyncValue<bool> &v) {
        _gameCenterOn = v.valueOrNull() && *v.valueOrNull();
        emit changed();
    });
    watch(privacyProvider, [this](const std::optional<PrivacyChoice> &choice) {
        // With no stored choice, every purpose shows as declined, stamped with the current time.
        _privacy = choice ? *choice : PrivacyChoice{false, false, false, Clock::instance().now()};
        emit changed();
    });
    // Without it an advertising switch turned on springs back off, and "Accept all" accepted
    // the statistics only.
    watch(trackingAllowedProvider, [this](const AsyncValue<bool> &v) {
        _trackingAllowed = v.valueOrNull() && *v.valueOrNull();
        emit changed();
    });
    // Labels are computed on read from the locale and course, so a change only needs to announce
    // itself.
    watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });
    watch(courseProvider, [this](const auto &) { emit changed(); });
}

QString SettingsScreenModel::transcriptionLabelText() const
{
    return transcriptionLabel(*modelTexts(*this), read(targetLanguageProvider));
}

QString SettingsScreenModel::learningFlag() const
{
    return QStringLiteral("qrc:/") + targetLanguageFlagAsset(read(targetLanguageProvider));
}

QString SettingsScreenModel::courseLabelText() const
{
    return courseLabel(*modelTexts(*this), read(courseProvider));
}

QList<QLocale> SettingsScreenModel::uiLocales() const
{
    return uiLocaleChoicesFor(read(courseProvider), read(appLocaleProvider));
}

QStringList SettingsScreenModel::uiLanguageNames() const
{
    const auto texts = modelTexts(*this);
    QStringList names;
    for (const QLocale &l : uiLocales())
        names.push_back(languageTitle(*texts, uiLanguageCode(l)));
    return names;
}

QStringList SettingsScreenModel::uiLanguageFlags() const
{
    QStringList flags;
    for (const QLocale &l : uiLocales())
        flags.push_back(QStringLiteral("qrc:/") + targetLanguageFlagAsset(uiLanguageCode(l)));
    return flags;
}

int SettingsScreenModel::currentUiIndex() const
{
    const QString code = uiLanguageCode(read(appLocaleProvider));
    const QList<QLocale> locales = uiLocales();
    for (int i = 0; i < locales.size(); ++i)
        if (uiLanguageCode(locales[i]) == code)
            return i;
    return 0;
}

QString SettingsScreenModel::accountEmail() const
{
    // The e-mail is dereferenced only when `hasAccount()` holds; otherwise a localized placeholder
    // is shown.
    return hasAccount() ? *_account.email : modelTexts(*this)->message(QStringLiteral("syncNoEmail"));
}

QString SettingsScreenModel::lastSyncText() const
{
    // Empty until a first synchronisation has been recorded.
    if (!_account.lastSync)
        return {};
    const auto texts = modelTexts(*this);
    return texts->text<"labeledValue">(texts->message(QStringLiteral("lastSync")), numericDateTimeText(*_account.lastSync));
}

QString SettingsScreenModel::reverseSubtitle() const
{
    const auto texts = modelTexts(*this);
    if (!reverseOn())
        return texts->message(QStringLiteral("settingsChangeLearningWayLabel"));
    // Built as the target language's label, an arrow, the interface language's label, then the
    // labeled starting level in parentheses.
    return languageLabel(*texts, read(targetLanguageProvider)) + QStringLiteral(" → ") +
           languageLabel(*texts, uiLanguageCode(read(appLocaleProvider))) + QStringLiteral(" (") +
           texts->text<"labeledValue">(texts->message(QStringLiteral("fromLevel")), QString::number(reverseLevel())) + QLatin1Char(')');
}

QVariantList SettingsScreenModel::reviewSizes() const
{
    QVariantList out;
    for (int size : reviewSizeChoices(_reviewSize))
        out.push_back(size);
    return out;
}

int SettingsScreenModel::reviewSizeIndex() const
{
    // Always found, because `reviewSizeChoices` adds the current size when it is not a preset.
    return int(reviewSizeChoices(_reviewSize).indexOf(_reviewSize));
}

QString SettingsScreenModel::objectiveLabelText() const
{
    return _objective.isEmpty() ? QString() : objectiveLabel(*modelTexts(*this), _objective);
}

void SettingsScreenModel::start(QCoro::Task<void> task)
{
    // The previous task is not cancelled; only the one-shot that tracks completion is replaced.
    _running = OneShot<>();
    startDetached(settingWhenDone(std::move(task), _running));
}

void SettingsScreenModel::setSwitch(const QString &name, bool value)
{
    static const std::pair<const char *, SettingSwitch> switches[] = {
        {"soundEffects", SettingSwitch::soundEffects}, {"images", SettingSwitch::images},
        {"exampleOnFront", SettingSwitch::exampleOnFront}, {"transcription", SettingSwitch::transcription},
        {"darkMode", SettingSwitch::darkMode},
    };
    // An unknown name starts nothing; the reminders switch goes through `setReminders`.
    for (const auto &[key, which] : switches)
        if (name == QLatin1String(key))
            start(setSettingSwitch(QPointer<ProviderContainer>(containerHandle()), which, value));
}

void SettingsScreenModel::setReminders(bool value)
{
    QPointer<ProviderContainer> c(containerHandle());
    // The values are passed as coroutine parameters rather than captured, so they live in the
    // coroutine frame after the lambda is gone.
    start([](Self self, QPointer<ProviderContainer> c, bool value) -> QCoro::Task<void> {
        co_await c->readNotifier(notificationsProvider).setActivated(value);
        if (!c)
            co_return;
        // `settingsProvider` carries the reminders switch, so it is rebuilt after the change.
        c->invalidate(settingsProvider);
        // Warns only when reminders are being turned on and the notifier reports a missing agent.
        if (value && self && c->readNotifier(notificationsProvider).agentMissing())
            emit self->snackRequested(c->read(appLocalizationsProvider)->message(QStringLiteral("remindersAgentMissing")));
    }(Self(this), c, value));
}

void SettingsScreenModel::setGameCenter(bool value)
{
    if (auto *gameCenter = readNotifier(gameCenterProvider))
        start(gameCenter->setEnabled(value));
}

void SettingsScreenModel::setPrivacy(const QString &purpose, bool value)
{
    const QDateTime now = Clock::instance().now();
    // Only the named purpose gets a value; the others are left unset when passed to `copyWith`.
    std::optional<bool> statistics, measurement, personalization;
    if (purpose == QLatin1String("statistics"))
        statistics = value;
    else if (purpose == QLatin1String("adMeasurement"))
        measurement = value;
    else if (purpose == QLatin1String("adPersonalization"))
        personalization = value;
    else
        return;
    // Built from the cached `_privacy`, so a change to one purpose is combined with the others as
    // last seen.
    const PrivacyChoice choice = _privacy.copyWith(statistics, measurement, personalization, now);
    QPointer<ProviderContainer> c(containerHandle());
    start([](QPointer<ProviderContainer> c, PrivacyChoice choice) -> QCoro::Task<void> {
        // Stored, then applied to analytics, crash reporting and attribution.
        co_await c->readNotifier(privacyProvider).save(choice);
    }(c, choice));
}

void SettingsScreenModel::chooseUiLanguage(int index)
{
    const QList<QLocale> locales = uiLocales();
    // Ignores out-of-range indexes, the language already in use, and any call while a switch is
    // still running.
    if (index < 0 || index >= locales.size() || index == currentUiIndex() || _switching)
        return;
    start(runUiSwitch(Self(this), uiLanguageCode(locales[index])));
}

QCoro::Task<void> SettingsScreenModel::runUiSwitch(Self self, QString code)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    try {
        // A failure is swallowed here; the switcher's state is checked once the await returns.
        co_await c->readNotifier(languageSwitcherProvider).switchInterface(code);
    } catch (...) {
        // The switcher's state holds the error; it is read below.
    }
    if (!self || !c)
        co_return;
    const AsyncValue<SwitcherIdle> &state = c->read(languageSwitcherProvider);
    if (!state.hasError())
        co_return;
    const auto texts = c->read(appLocalizationsProvider);
    // Connection problems get the "needs connection" text; any other error gets the generic one.
    const QString key = isNetworkFailure(state.errorPtr()) ? QStringLiteral("needConnectionForThisPage") : QStringLiteral("unavailableErrorMsg");
    emit self->messageRequested(QString(), texts->message(key), texts->message(QStringLiteral("close")));
}

void SettingsScreenModel::setReverseEnabled(bool on)
{
    start(saveReverse(Self(this), on, std::nullopt));
}

void SettingsScreenModel::setReverseLevel(int level)
{
    start(saveReverse(Self(this), true, level));
}

QCoro::Task<void> SettingsScreenModel::saveReverse(Self self, bool enabled, std::optional<int> level)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    const SettingsRepositoryPtr settings = c->read(settingsRepositoryProvider);
    co_await settings->setVariableBool(settings_keys::reverseLearningEnabled, enabled);
    // Turning reverse learning off stores "-1"; turning it on without a level stores "10", and
    // `setReverseLevel(4)` stores "4".
    const QString levelText = enabled ? QString::number(level.value_or(10)) : QStringLiteral("-1");
    co_await settings->setVariable(settings_keys::changeDirectionFromLevel, levelText);
    if (self && c)
        c->invalidate(reverseLearningProvider);
}

void SettingsScreenModel::setSpeechStep(int step)
{
    start(saveSpeed(Self(this), true, step));
}

void SettingsScreenModel::setPlaybackStep(int step)
{
    start(saveSpeed(Self(this), false, step));
}

QCoro::Task<void> SettingsScreenModel::saveSpeed(Self self, bool speech, int step)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    const SettingsRepositoryPtr settings = c->read(settingsRepositoryProvider);
    // Speech is stored as a variable and playback as a local parameter. Step 7 is written as the
    // text of 0.7 in either case.
    auto writing = speech ? settings->setVariable(settings_keys::speechSpeed, audioSpeedText(step))
                          : settings->setLocalParam(settings_keys::playbackRate, audioSpeedText(step));
    co_await std::move(writing);
    if (c)
        c->invalidate(audioSpeedsUiProvider);
}

void SettingsScreenModel::setReviewSize(int size)
{
    QPointer<ProviderContainer> c(containerHandle());
    start([](QPointer<ProviderContainer> c, int size) -> QCoro::Task<void> {
        const SettingsRepositoryPtr settings = c->read(settingsRepositoryProvider);
        // The cap is stored as a local parameter, then `reviewSessionCapProvider` is invalidated
        // so the picker rereads it.
        co_await settings->setLocalParam(settings_keys::maxCardsToReviewPerSession, QString::number(size));
        if (c)
            c->invalidate(reviewSessionCapProvider);
    }(c, size));
}

QString SettingsScreenModel::textScalePercent(int index) const
{
    return modelTexts(*this)->message(QStringLiteral("textSizePercent"), {textScalePercentValue(index)});
}

QVariantList SettingsScreenModel::textScalePercents() const
{
    QVariantList out;
    for (int i = 0; i < int(std::size(kTextScaleSteps)); ++i)
        out.push_back(textScalePercentValue(i));
    return out;
}

int SettingsScreenModel::textScalePercentValue(int index) const
{
    // The index is clamped: -1 gives step 1.0, so 100; index 1 gives 115; index 9 gives 2.0, so
    // 200.
    const double step = kTextScaleSteps[std::clamp(index, 0, int(std::size(kTextScaleSteps)) - 1)];
    return int(std::lround(step * 100));
}

void SettingsScreenModel::commitTextScale(int index)
{
    const double step = kTextScaleSteps[std::clamp(index, 0, int(std::size(kTextScaleSteps)) - 1)];
    // Started with `startDetached` rather than `start`, so it does not replace `_running`.
    if (auto *textScale = readNotifier(textScaleProvider))
        startDetached(textScale->set(step));
}

void SettingsScreenModel::openObjective()
{
    start(runObjective(Self(this)));
}

QCoro::Task<void> SettingsScreenModel::runObjective(Self self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    // Only an explicit true means the objective changed; false or no answer leaves the card as it
    // is.
    const std::optional<bool> changed = co_await c->read(objectiveChoiceOpenerProvider)();
    if (changed == true && c)
        c->invalidate(settingsObjectiveProvider);
}

void SettingsScreenModel::resetTutorials()
{
    start([](Self self) -> QCoro::Task<void> {
        const auto repository = self->read(tutorialRepositoryProvider);
        // Without a repository the reset ends quietly, with no message.
        if (!repository)
            co_return;
        co_await repository->resetAll();
        if (self)
            emit self->snackRequested(modelTexts(*self)->message(QStringLiteral("resetTutorialDoneMsg")));
    }(Self(this)));
}

void SettingsScreenModel::openAccount()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/settings/account"));
}

void SettingsScreenModel::syncNow()
{
    // With no account, syncing opens the account screen instead.
    if (!hasAccount()) {
        openAccount();
        return;
    }
    start(runSync(Self(this)));
}

QCoro::Task<void> SettingsScreenModel::runSync(Self self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    co_await c->readNotifier(syncControllerProvider).syncWithSavedAccount();
    if (!self || !c)
        co_return;
    const auto texts = c->read(appLocalizationsProvider);
    const SyncControllerState &state = c->read(syncControllerProvider);
    // Checked before the generic error path, so this case opens the account screen instead of
    // showing a message.
    if (isNoSavedAccount(state.error)) {
        // The e-mail is known, the password is not (a device without a keyring, a later start):
        // the account screen asks for it in place.
        self->openAccount();
        co_return;
    }
    QString message;
    // An error gets its own text; a success shows the sent and received counts when a summary
    // exists, and a plain message otherwise.
    if (state.hasError())
        message = syncErrorText(state.error, *texts);
    else if (state.summary)
        message = texts->message(QStringLiteral("syncSuccessfullMsgWithCounts"), {state.summary->sent, state.summary->received});
    else
        message = texts->message(QStringLiteral("syncSuccessfullMsg"));
    emit self->snackRequested(message);
}

QCoro::Task<bool> SettingsScreenModel::confirm(QString titleKey, QString textKey, QString confirmKey, bool destructive)
{
    const auto texts = modelTexts(*this);
    // The question is registered before the signal is emitted, so an answer given inside the
    // emission is not lost.
    OneShot<bool> answer = _confirm.ask();
    // Without a view to show it, the question is declined at once.
    if (!isSignalConnected(QMetaMethod::fromSignal(&SettingsScreenModel::confirmRequested)))
        _confirm.answer(false);
    emit confirmRequested(texts->message(titleKey), texts->message(textKey), texts->message(confirmKey),
                          texts->message(QStringLiteral("cancel")), destructive, _confirm.number());
    co_return co_await answer.wait();
}

void SettingsScreenModel::answerConfirm(bool confirmed, int question)
{
    _confirm.answer(confirmed, question);
}

void SettingsScreenModel::signOut()
{
    start(runSignOut(Self(this)));
}

QCoro::Task<void> SettingsScreenModel::runSignOut(Self self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    const AppDatabasePtr db = c->read(appDatabaseProvider);
    const CredentialStorePtr credentials = c->read(credentialStoreProvider);
    const auto store = c->read(globalParamStoreProvider);
    const WebSessionPurge purgeWebSession = c->read(webSessionPurgeProvider);
    const AnalyticsPtr analytics = c->read(analyticsProvider);
    // Said as it is: changes that wait for an exchange are not in the account yet.
    bool unsynced = true;
    try {
        unsynced = co_await hasUnsyncedChanges(db);
    } catch (...) {
        logError(kSettingsTag, QStringLiteral("Unsynchronised changes not read"), std::current_exception());
    }
    if (!self || !c)
        co_return;
    // Rechecks the container after the question, since the answer can come much later.
    if (!co_await self->confirm(QStringLiteral("signOutTitle"), unsynced ? QStringLiteral("signOutBodyUnsynced") : QStringLiteral("signOutBody"),
                                QStringLiteral("signOut"), false) || !c)
        co_return;
    // The lambda copies its captures into the arguments of the sign-out task it returns, so they
    // do not depend on the lambda's lifetime.
    co_await c->readNotifier(syncControllerProvider).runExclusive([credentials, db, store, purgeWebSession, analytics]() -> QCoro::Task<void> {
        return tolva::signOut(credentials, db, store, purgeWebSession, analytics);
    });
    if (!self || !c)
        co_return;
    // Rebuilding the account state makes the screen show that no account is signed in.
    c->invalidate(accountStateProvider);
    emit self->snackRequested(c->read(appLocalizationsProvider)->message(QStringLiteral("signedOutMsg")));
}

void SettingsScreenModel::requestDeletion()
{
    start(runDeletionRequest(Self(this)));
}

QCoro::Task<void> SettingsScreenModel::runDeletionRequest(Self self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    bool online = true;
    try {
        const auto source = c->read(connectivityProvider);
        const QList<ConnectivityResult> types = source->current();
        // Online means at least one connection type other than `none`; if the check throws, the
        // learner is treated as online.
        online = std::any_of(types.begin(), types.end(), [](ConnectivityResult r) { return r != ConnectivityResult::none; });
    } catch (...) {
        logError(kSettingsTag, QStringLiteral("Connectivity check"), std::current_exception());
    }
    if (!self)
        co_return;
    if (!online) {
        emit self->snackRequested(c->read(appLocalizationsProvider)->message(QStringLiteral("needConnectionForThisPage")));
        co_return;
    }
    // Marked destructive; declining, or the model going away during the question, ends the
    // request.
    if (!co_await self->confirm(QStringLiteral("requestAccountDeletion"), QStringLiteral("requestAccountDeletionText"),
                                QStringLiteral("requestAccountDeletion"), true) || !self)
        co_return;
    CrispSupportOptions options;
    options.request = QStringLiteral("account_deletion");
    // The deletion request goes to support as a tagged support conversation.
    co_await openCrispSupport(QPointer<QObject>(self.data()), c, options);
}

void SettingsScreenModel::retry()
{
    // Rebuilding `settingsProvider` also renews `_shown` through its watcher.
    invalidate(settingsProvider);
}

} // namespace tolva
