/*
 * A root model made from QML that turns provider values into properties and short notices, and
 * reacts to the life cycle, to input and to the network. The constructor reads and watches
 * providers in the container. Locale, settings and text scale feed localeName, darkMode and
 * textScale. Counter providers are compared with the count remembered at construction, so only
 * later changes raise a notice. The application-wide event filter and the audio state feed the
 * foreground time notifier. Resuming starts syncs, deeplinks, prefetches and content recovery, and
 * pausing records foreground time. Without a container the constructor stops early and most
 * methods return at once.
 */
#include "shell/tolva_app_model.h"

#include "core/async.h"
#include "core/clock.h"
#include "features/content/missing_content_recovery.h"
#include "core/log.h"
#include "features/audio/audio_providers.h"
#include "features/learning_screens/sound_prefetch.h"
#include "features/crisp_support/crisp_support.h"
#include "features/localization/app_locale.h"
#include "features/notifications/push_service.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"
#include "features/settings/settings_provider.h"
#include "features/settings/text_scale.h"
#include "features/sharing/shared_text_intake.h"
#include "features/sync/reconnect_sync.h"
#include "features/user_cards_screens/user_cards_providers.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"
#include "navigation/app_router.h"
#include "navigation/learning_inputs.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QWindow>

namespace tolva {

TolvaAppModel::TolvaAppModel(QObject *parent, ProviderContainer *container, AppLifecycle *lifecycle)
    : ProviderModel(parent, container)
    , _lifecycle(lifecycle ? lifecycle : &AppLifecycle::platform())
{
    // Without a container nothing is read or connected: the properties keep their defaults and
    // _locale stays empty, which applyLocaleToToolkit checks.
    if (!hasContainer())
        return;
    // The result is discarded; this read is done only for its effect on the provider.
    read(appForegroundSinceProvider);
    connect(_lifecycle, &AppLifecycle::stateChanged, this, &TolvaAppModel::lifecycleChanged);
    // Shared text intake starts only when there is a router, but the destructor disposes it either
    // way.
    if (const RouterPtr router = read(routerProvider))
        SharedTextIntake::instance().start(router);

    _recovery = read(missingContentRecoveryProvider);
    _connectivity = read(connectivityProvider);
    if (_connectivity) {
        connect(_connectivity.get(), &ConnectivitySource::changed, this, &TolvaAppModel::networkChanged);
        connect(_connectivity.get(), &ConnectivitySource::failed, this,
                [](const QString &error) {
                    logError(QStringLiteral("content"), QStringLiteral("Connectivity stream"),
                             std::make_exception_ptr(std::runtime_error(error.toStdString())));
                });
    }

    watch(appLocaleProvider, [this](const QLocale &locale) {
        _locale = locale;
        applyLocaleToToolkit();
        // std::exchange stores the new name and returns the old one, so the signal fires only on a
        // real change such as fr_FR to de_DE. The toolkit gets the locale on every call.
        if (std::exchange(_localeName, locale.name()) != locale.name())
            emit localeNameChanged();
    });
    watch(settingsProvider, [this](const AsyncValue<AppSettings> &settings) {
        // Dark mode stays off while settings load or after they fail; only a held value with
        // darkMode set turns it on.
        const bool dark = settings.hasValue() && settings.value().darkMode;
        if (std::exchange(_darkMode, dark) != dark)
            emit darkModeChanged();
    });
    watch(textScaleProvider, [this](const double &userScale) {
        // The desktop gives no text factor of its own: the platform's part is the linear 1.0.
        const double scale = appliedTextScale(1.0, userScale);
        if (std::exchange(_textScale, scale) != scale)
            emit textScaleChanged();
    });
    watch(audioPlayingProvider, [this](const AsyncValue<bool> &audio) {
        const bool *playing = audio.valueOrNull();
        // Hands-free is set only while audio holds a value and that value is true; a loading or
        // failed value counts as not playing.
        if (auto *foreground = readNotifier(appForegroundSinceProvider))
            foreground->setHandsFree(Clock::instance().now(), playing && *playing);
    });
    // Every notice is a new count; the value held when the model is made is no notice.
    const AsyncValue<int> held = read(recordingUnavailableProvider);
    // If the provider already holds 3 at construction, a first watch call with 3 shows nothing,
    // and only a move to another count does.
    _recordingNoticesSeen = held.valueOrNull() ? *held.valueOrNull() : 0;
    watch(recordingUnavailableProvider, [this](const AsyncValue<int> &events) {
        const int *count = events.valueOrNull();
        // With no value yet there is no notice, and the remembered count is left as it is, because
        // the short circuit skips the exchange.
        if (!count || *count == std::exchange(_recordingNoticesSeen, *count))
            return;
        const auto table = modelTexts(*this);
        emit notice(table->message(QStringLiteral("audioOfflineTts")), 4000);
    });
    // Each raise after the model is made is one notice.
    _supportNoticesSeen = read(supportUnavailableNoticesProvider);
    watch(supportUnavailableNoticesProvider, [this](const int &count) {
        if (count == std::exchange(_supportNoticesSeen, count))
            return;
        const auto table = modelTexts(*this);
        emit notice(table->message(QStringLiteral("crispUnavailable")), 4000);
    });
    // Rows that wait for the password: where to type it, once a run (the refused password's own
    // words first).
    _syncWaitNoticesSeen = read(syncWaitNoticesProvider).count;
    watch(syncWaitNoticesProvider, [this](const SyncWaitNotice &wait) {
        // Any change in count shows the notice. A refused password puts its description first,
        // joined by a newline to where the password goes.
        if (wait.count == std::exchange(_syncWaitNoticesSeen, wait.count))
            return;
        const auto table = modelTexts(*this);
        const QString where = table->text<"syncPasswordWhere">();
        emit notice(wait.refused ? table->text<"syncFailWrongPasswordDescription">() + QLatin1Char('\n') + where : where,
                    kSyncWaitNoticeMs);
    });
    _cardSavedNoticesSeen = read(cardSavedNoticesProvider);
    watch(cardSavedNoticesProvider, [this](const int &count) {
        if (count == std::exchange(_cardSavedNoticesSeen, count))
            return;
        emit notice(modelTexts(*this)->message(QStringLiteral("cardCreated")), 4000);
    });
    // Activity is seen wherever it happens, without taking any event from its receiver.
    QCoreApplication::instance()->installEventFilter(this);
}

TolvaAppModel::~TolvaAppModel()
{
    // The application may already be gone at destruction, so the filter is removed only from a
    // live one.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (_connectivity)
        disconnect(_connectivity.get(), nullptr, this, nullptr);
    // _lifecycle is a QPointer, so this step is skipped if the lifecycle object was destroyed
    // first.
    if (_lifecycle)
        disconnect(_lifecycle, nullptr, this, nullptr);
    SharedTextIntake::instance().dispose();
}

void TolvaAppModel::touch()
{
    // readNotifier is called only when there is a container; the touch time comes from the shared
    // Clock.
    if (auto *foreground = hasContainer() ? readNotifier(appForegroundSinceProvider) : nullptr)
        foreground->touch(Clock::instance().now());
}

bool TolvaAppModel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::KeyPress:
        touch();
        break;
    case QEvent::MouseMove:
        // The static_cast holds because MouseMove events are QMouseEvents; without a button held,
        // the move is ignored.
        if (static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
            touch();
        break;
    default:
        break;
    }
    // The base filter returns false, so every event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void TolvaAppModel::componentComplete()
{
    // During construction there is no engine yet, so this second call is the one that gives the
    // QML engine its UI language.
    applyLocaleToToolkit();
}

void TolvaAppModel::applyLocaleToToolkit()
{
    if (!_locale)
        return; // no container
    QLocale::setDefault(*_locale);
    if (auto *engine = qmlEngine(this))
        engine->setUiLanguage(_locale->bcp47Name());
}

void TolvaAppModel::watchWindow(QObject *window)
{
    if (_lifecycle)
        _lifecycle->watchWindow(qobject_cast<QWindow *>(window));
}

void TolvaAppModel::firstFrame()
{
    // std::exchange makes this run once: the first call sets the flag, and every later call
    // returns.
    if (!hasContainer() || std::exchange(_firstFrameDone, true))
        return;
    useContainer([](ProviderContainer &c) { prefetchStudySounds(c); });
}

void TolvaAppModel::lifecycleChanged(AppLifecycleState state)
{
    if (!hasContainer())
        return;
    switch (state) {
    case AppLifecycleState::resumed: {
        // None of these is awaited: each handles its own failures.
        if (auto *foreground = readNotifier(appForegroundSinceProvider))
            foreground->start(Clock::instance().now());
        if (const auto push = read(pushServiceProvider))
            startDetached(push->consumePendingDeeplink());
        if (auto *controller = readNotifier(syncControllerProvider))
            startDetached(controller->syncOnResume());
        if (const auto reconnect = read(reconnectSyncProvider))
            reconnect->recheck();
        // Sounds are prefetched and learning counts invalidated on every resume, not only after
        // the first frame.
        useContainer([](ProviderContainer &c) {
            prefetchStudySounds(c);
            invalidateLearningCounts(c);
        });
        if (const auto recovery = read(missingContentRecoveryProvider))
            startDetached(recovery->recoverIfMissing());
        break;
    }
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        // Paused and detached both record foreground time; inactive and hidden leave the count
        // running.
        flushForegroundTime();
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        break;
    }
}

void TolvaAppModel::flushForegroundTime()
{
    startDetached(recordForegroundTime(containerHandle()));
}

void TolvaAppModel::networkChanged(const QList<ConnectivityResult> &state)
{
    // _lastNetwork starts empty, so the first report is always handled; an identical list after it
    // is ignored.
    if (_lastNetwork == state)
        return;
    _lastNetwork = state;
    // Online means at least one result other than none, so an empty list counts as offline.
    // Recovery starts on each new report that is online, such as a move from wifi to mobile.
    const bool online = std::any_of(state.begin(), state.end(), [](ConnectivityResult r) { return r != ConnectivityResult::none; });
    if (online && _recovery)
        startDetached(_recovery->recoverIfMissing());
}

} // namespace tolva
