/*
 * Drives one signed-in web-platform page for QML. Each start bumps an attempt number, arms a
 * watchdog timer and launches a detached run. The run purges cookies if the interface language
 * changed, awaits the resolver for the address, picks the current storage profile and publishes
 * the URL. The view reports started, progress, finished, error and bridge callbacks tagged with
 * their attempt, and isCurrent drops those of replaced attempts. A process-wide multiset counts
 * the profile folders held by live models, so WebViewStorage::purge spares any folder a view still
 * shows.
 */
#include "features/web_platforms/authenticated_web_view.h"

#include "features/account/web_session.h"
#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "features/device_settings/global_param_store.h"
#include "features/product/external_links.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/web_platforms/web_platforms.h"
#include "handoff/private_files.h"
#include "core/routing/router.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <set>

namespace tolva {

namespace {
const QString kWebViewLog = QStringLiteral("webview");
// Every profile folder name starts with this, and purge finds the folders to delete by this prefix
// followed by a wildcard.
const QString kWebProfilePrefix = QStringLiteral("academy-");
// Key under which GlobalParamStore keeps the language the web views last ran under.
const QString kWebViewLocale = QStringLiteral("webview_locale");

// The profile folders that a shown view still uses; they are removed when it lets them go.
std::multiset<QString> &webProfilesInUse()
{
    // A multiset rather than a set: two models on one profile each hold an entry, and erasing one
    // entry through find leaves the folder protected by the other.
    static std::multiset<QString> inUse;
    return inUse;
}
} // namespace

QCoro::Task<bool> rememberWebViewLocale(const GlobalParamStore &store, QString locale)
{
    // The coroutine works on a local copy from the start, so the reference parameter is not used
    // after the first suspension.
    const GlobalParamStore params = store;
    const auto stored = co_await params.read(kWebViewLocale);
    // An unchanged language returns false and writes nothing, so cookies are purged only on a real
    // change.
    if (stored == locale)
        co_return false;
    co_await params.write(kWebViewLocale, locale);
    co_return true;
}

// --- stages ------------------------------------------------------------------------------------

LoadStageClock::LoadStageClock()
    : _createdMs(Clock::instance().nowMs())
{
}

qint64 LoadStageClock::elapsed() const
{
    // Milliseconds since this clock was built, read from the shared Clock.
    return Clock::instance().nowMs() - _createdMs;
}

// Closes the open stage and starts another. For example, with "cookies" open since 0 ms,
// enter("authorize") at 3 ms appends "cookies=3ms" and marks 3 ms as the new stage's start.
void LoadStageClock::enter(const QString &name)
{
    const qint64 now = elapsed();
    _finished << _stage + QLatin1Char('=') + QString::number(now - _stageStartMs) + QStringLiteral("ms");
    _stage = name;
    _stageStartMs = now;
}

QString LoadStageClock::summary() const
{
    // The open stage has no end yet, so it is shown with its running time and marked as still in
    // progress.
    QString current = _stage + QStringLiteral("=(en cours) ") + QString::number(elapsed() - _stageStartMs) + QStringLiteral("ms");
    // Only page_load carries the started flag and progress value that the page callbacks fill in.
    if (_stage == QLatin1String("page_load"))
        current += QStringLiteral(" · started=") + (started ? QStringLiteral("true") : QStringLiteral("false")) +
                   QStringLiteral(" progress=") + QString::number(progress) + QLatin1Char('%');
    QStringList all = _finished;
    all << current;
    return all.join(QStringLiteral(" › "));
}

// --- storage -----------------------------------------------------------------------------------

WebViewStorage::WebViewStorage(QString root)
    : _root(root.isEmpty() ? dirs::applicationSupport() + QStringLiteral("/webview") : std::move(root))
{
}

WebViewStorage WebViewStorage::application()
{
    // Uses the default root under the application-support folder.
    return WebViewStorage();
}

int WebViewStorage::generation() const
{
    // Reads at most 64 bytes. A missing file gives 0, and so does text that toInt cannot read, so
    // the first profile is "academy-0".
    const auto bytes = private_files::readRegularFile(_root + QStringLiteral("/generation"), 64);
    return bytes ? QString::fromLatin1(*bytes).trimmed().toInt() : 0;
}

QString WebViewStorage::profileName() const
{
    // For example, generation 3 gives "academy-3".
    return kWebProfilePrefix + QString::number(generation());
}

QString WebViewStorage::storagePath() const
{
    return _root + QLatin1Char('/') + profileName();
}

void WebViewStorage::purge()
{
    // The generation is raised before any folder is deleted, so later loads already pick the fresh
    // profile. If the write fails, PlatformError is thrown and nothing is deleted.
    if (!private_files::replaceFile(_root + QStringLiteral("/generation"), QByteArray::number(generation() + 1)))
        throw PlatformError(QStringLiteral("webview_storage"), QStringLiteral("cannot write the web view generation"));
    const QString current = profileName();
    const auto &inUse = webProfilesInUse();
    // Deletes every prefixed folder except the new current one and those a live model still holds.
    // For example, moving from 2 to 3 removes academy-1 and academy-2, unless a shown view holds
    // academy-2; that folder then waits for a later purge.
    for (const QString &name : QDir(_root).entryList({kWebProfilePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name != current && !inUse.contains(name))
            QDir(_root + QLatin1Char('/') + name).removeRecursively();
    }
}

void purgeWebViewCookies()
{
    WebViewStorage::application().purge();
}

// --- view --------------------------------------------------------------------------------------

AuthenticatedWebViewModel::AuthenticatedWebViewModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

AuthenticatedWebViewModel::~AuthenticatedWebViewModel()
{
    // Cancelling stops a pending watchdog timer for this object.
    if (_watchdog)
        _watchdog->cancel();
    if (!_profileName.isEmpty()) {
        auto &inUse = webProfilesInUse();
        // Releases only this model's own entry, so another model on the same profile keeps it
        // protected.
        if (auto it = inUse.find(_profileName); it != inUse.end())
            inUse.erase(it);
    }
}

void AuthenticatedWebViewModel::setTitle(const QString &title)
{
    // std::exchange returns the old title, so the signal fires only on a change.
    if (std::exchange(_title, title) != title)
        emit titleChanged();
}

QString AuthenticatedWebViewModel::originText() const
{
    // Serialising the address as a JSON string gives a double-quoted, escaped literal that the
    // scripts compare directly with location.origin or event.origin.
    return QString::fromStdString(nlohmann::ordered_json(_origin.toString(QUrl::FullyEncoded).toStdString()).dump());
}

QString AuthenticatedWebViewModel::bridgeScript() const
{
    // `TolvaBridge.postMessage` works at once: messages wait until the channel is connected.
    return QStringLiteral("(function () {"
                          "  if (window.TolvaBridge || location.origin !== %1) return;"
                          "  var queue = [], target = null;"
                          "  window.TolvaBridge = { postMessage: function (m) {"
                          "    m = String(m); if (target) target.postMessage(m); else queue.push(m); } };"
                          "  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return;"
                          "  new QWebChannel(qt.webChannelTransport, function (channel) {"
                          "    target = channel.objects.TolvaBridge;"
                          "    queue.forEach(function (m) { target.postMessage(m); }); queue = [];"
                          "  });"
                          "})();")
        .arg(originText());
}

QString AuthenticatedWebViewModel::forwardingScript() const
{
    // Window messages from the academy's own origin only: a frame of another site cannot speak
    // for the page.
    return QStringLiteral("(function () {"
                          "  if (window.__tolvaForwarding) return; window.__tolvaForwarding = true;"
                          "  window.addEventListener('message', function (event) {"
                          "    try {"
                          "      if (event.origin !== %1) return;"
                          "      var data = event.data;"
                          "      TolvaBridge.postMessage(typeof data === 'string' ? data : JSON.stringify(data));"
                          "    } catch (e) {}"
                          "  });"
                          "})();")
        .arg(originText());
}

bool AuthenticatedWebViewModel::isAcademyPage(const QUrl &pageUrl) const
{
    // Before setBridgeOrigin has given a valid origin, every page is refused.
    if (!_origin.isValid() || !pageUrl.isValid())
        return false;
    // Filling in the scheme's default port makes an address with an explicit 443 or 80 equal to
    // one without it.
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    // The scheme must match and be http or https, the host is compared case-insensitively, and the
    // ports must be equal.
    return pageUrl.scheme() == _origin.scheme() && (pageUrl.scheme() == QLatin1String("https") || pageUrl.scheme() == QLatin1String("http")) &&
           pageUrl.host().compare(_origin.host(), Qt::CaseInsensitive) == 0 && port(pageUrl) == port(_origin);
}

void AuthenticatedWebViewModel::startTolvachat()
{
    if (!hasContainer())
        return;
    // The origin is set before the load starts, so bridge messages of this attempt are checked
    // against it.
    setBridgeOrigin(WebPlatforms::of(read(appConfigProvider)).academyOrigin());
    // The resolver holds the container through a QPointer, so a destroyed container shows up as
    // null when the resolver later runs. This includes runs started by retry.
    QPointer<ProviderContainer> c(containerHandle());
    start([c] { return resolveTolvachatUrl(c); });
}

void AuthenticatedWebViewModel::startAcademyPage(const QString &address)
{
    if (!hasContainer())
        return;
    setBridgeOrigin(WebPlatforms::of(read(appConfigProvider)).academyOrigin());
    QPointer<ProviderContainer> c(containerHandle());
    // The address is captured by value, so retry resolves the same page again.
    start([c, address] { return resolveAcademyPageUrl(c, address); });
}

void AuthenticatedWebViewModel::start(Resolver resolver)
{
    // Kept so that retry can replay the same resolution.
    _resolver = std::move(resolver);
    if (_watchdog)
        _watchdog->cancel();
    // Bumping the attempt turns every pending callback, run and watchdog of the previous attempt
    // stale through isCurrent.
    ++_attempt;
    _clock = std::make_unique<LoadStageClock>();
    // An empty URL until the new address resolves tells QML to drop the previous view.
    _url = QUrl();
    const int attempt = _attempt;
    QPointer<AuthenticatedWebViewModel> self(this);
    // The timer captures the attempt and a QPointer, so it is harmless after a later start or
    // after the model is destroyed.
    _watchdog = Timers::instance().start(kWatchdogMs, [self, attempt] {
        if (self)
            self->onWatchdog(attempt);
    });
    // Lets QML see the new attempt number and the empty URL before the run begins.
    emit stateChanged();
    startDetached(run(self, attempt));
}

void AuthenticatedWebViewModel::retry()
{
    // Does nothing before the first start, since there is no resolver to replay.
    if (!_resolver)
        return;
    // The flags are set directly because start emits stateChanged itself.
    _failed = false;
    _loading = true;
    start(_resolver);
}

QCoro::Task<void> AuthenticatedWebViewModel::run(QPointer<AuthenticatedWebViewModel> self, int attempt)
{
    std::exception_ptr failure;
    try {
        // The purge comes first, so the profile chosen below already reflects a new generation.
        co_await self->clearCookiesIfLocaleChanged();
        // A retry or the model's destruction during the await ends this run silently.
        if (!self || !self->isCurrent(attempt))
            co_return;
        self->_clock->enter(QStringLiteral("authorize"));
        const QString address = co_await self->_resolver();
        if (!self || !self->isCurrent(attempt))
            co_return;
        self->_clock->enter(QStringLiteral("setup"));
        // StrictMode parsing. An invalid or relative result throws FormatError and the attempt
        // ends failed.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            throw FormatError(QStringLiteral("not an address"));
        const auto storage = WebViewStorage::application();
        // The profile changes only when the generation has moved, so retries keep the same folder.
        // The old entry is released and the new one held.
        if (self->_profileName.isEmpty() || self->_profileName != storage.profileName()) {
            auto &inUse = webProfilesInUse();
            if (auto it = inUse.find(self->_profileName); it != inUse.end())
                inUse.erase(it);
            self->_profileName = storage.profileName();
            self->_storagePath = storage.storagePath();
            inUse.insert(self->_profileName);
        }
        self->_url = url;
        // The watchdog now waits on the page's own callbacks.
        self->_clock->enter(QStringLiteral("page_load"));
        emit self->stateChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logError(kWebViewLog, QStringLiteral("resolveUrl failed"), failure);
        // Only the current attempt is marked failed. The armed watchdog then returns early because
        // _failed is set.
        if (self && self->isCurrent(attempt))
            self->setState(false, true);
    }
}

QCoro::Task<void> AuthenticatedWebViewModel::clearCookiesIfLocaleChanged()
{
    std::exception_ptr failure;
    try {
        // Any failure in this coroutine is only logged as a warning, and the load goes on with the
        // existing cookies.
        const QString code = uiLanguageCode(read(appLocaleProvider));
        const auto store = read(globalParamStoreProvider);
        // Without a parameter store the language cannot be compared, so nothing is purged.
        if (!store)
            co_return;
        if (co_await rememberWebViewLocale(*store, code)) {
            purgeWebViewCookies();
            logInfo(kWebViewLog, QStringLiteral("cookies purgés (langue interface → ") + code + QLatin1Char(')'));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(kWebViewLog, QStringLiteral("purge cookies au changement de langue échouée: ") + describeError(failure).text);
}

void AuthenticatedWebViewModel::onWatchdog(int attempt)
{
    // Fires kWatchdogMs after start unless pageFinished cancelled it. It is also skipped for a
    // stale attempt or one that already failed or stopped loading.
    if (!isCurrent(attempt) || !_loading || _failed || !_clock)
        return;
    // The full stage summary is logged only while crash reports are being collected.
    if (CrashReporter::instance().isCollecting())
        logInfo(kWebViewLog, QStringLiteral("webview.stages ") + _clock->summary());
    QString stage = _clock->stage();
    // Splits a stuck page load by whether the view ever reported a start.
    if (stage == QLatin1String("page_load"))
        stage = _clock->started ? QStringLiteral("page_load:started") : QStringLiteral("page_load:no_start");
    // kWatchdogMs / 1000 gives 20, the seconds shown in the message.
    logError(kWebViewLog, QStringLiteral("chargement sans réponse après ") + QString::number(kWatchdogMs / 1000) + QStringLiteral("s (") +
                              _title + QStringLiteral(") — étape ") + stage);
    setState(false, true);
}

void AuthenticatedWebViewModel::setState(bool loading, bool failed)
{
    // Emits only when either flag changes.
    if (_loading == loading && _failed == failed)
        return;
    _loading = loading;
    _failed = failed;
    emit stateChanged();
}

void AuthenticatedWebViewModel::pageStarted(int attempt)
{
    if (isCurrent(attempt) && _clock)
        _clock->started = true;
}

void AuthenticatedWebViewModel::pageProgress(int attempt, int percent)
{
    if (isCurrent(attempt) && _clock)
        _clock->progress = percent;
}

void AuthenticatedWebViewModel::pageFinished(int attempt)
{
    if (!isCurrent(attempt))
        return;
    // The forwarding script has to run again after each finished load because a new document drops
    // the earlier listener.
    emit forwardingRequested();
    if (_watchdog)
        _watchdog->cancel();
    // Keeps _failed, so a page error reported before the finish still shows as failed.
    setState(false, _failed);
}

void AuthenticatedWebViewModel::pageError(int attempt, int code, const QString &description)
{
    // Logged even for a stale attempt, but only the current attempt turns failed.
    logError(kWebViewLog, QStringLiteral("main-frame load error ") + QString::number(code) + QStringLiteral(" (") + description +
                              QStringLiteral(") — ") + _title);
    if (isCurrent(attempt))
        setState(false, true);
}

void AuthenticatedWebViewModel::bridgeMessage(int attempt, const QString &message, const QUrl &pageUrl)
{
    // A message is dropped if it belongs to a replaced attempt or arrives while the view shows a
    // page outside the academy origin.
    if (!isCurrent(attempt) || !isAcademyPage(pageUrl))
        return;
    const auto action = parseBridgeMessage(message);
    if (!action)
        return;
    if (const auto *go = std::get_if<NavigateInApp>(&*action)) {
        // Navigation runs detached because pushing a route can wait.
        startDetached(follow(*go));
    } else if (const auto *link = std::get_if<OpenExternalLink>(&*action)) {
        const QUrl url(link->url, QUrl::StrictMode);
        // Only http and https reach the learner's confirmation. openExternal checks the scheme
        // again when the learner confirms.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            emit externalLinkRequested(link->url);
        else
            logWarn(kWebViewLog, QStringLiteral("lien externe refusé (schéma ") + url.scheme() + QLatin1Char(')'));
    } else if (std::holds_alternative<ShowLoading>(*action)) {
        // Shows the overlay and keeps the failed flag unchanged.
        setState(true, _failed);
        // Each one hides the overlay 7 s later, whatever came in between.
        QPointer<AuthenticatedWebViewModel> self(this);
        Timers::instance().start(ShowLoading::kMaxMs, [self] {
            if (self)
                self->setState(false, self->_failed);
        });
    } else if (std::holds_alternative<HideLoading>(*action)) {
        setState(false, _failed);
    }
}

QCoro::Task<void> AuthenticatedWebViewModel::follow(NavigateInApp action)
{
    if (!hasContainer())
        co_return;
    // Without a router the navigation is dropped.
    const auto router = read(routerProvider);
    if (!router)
        co_return;
    if (!action.push) {
        // go replaces the location and is not awaited; push is awaited.
        router->go(action.route);
        co_return;
    }
    co_await router->push(action.route);
}

void AuthenticatedWebViewModel::openExternal(const QString &url)
{
    // QML can call this with any text, so the scheme check here does not rely on the one in
    // bridgeMessage.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return;
    startDetached(openExternalUrl(url));
}

} // namespace tolva
