#pragma once

// The full-screen page of a web platform: resolves its signed-in address, purges the web
// cookies after a change of interface language, loads the page in stages measured for
// diagnostics, gives up after 20 s without a loaded page, and takes the page's bridge messages
// (in-application links, outside links, the loading overlay).
//
// Every load attempt has a number; callbacks of an earlier attempt (a late "finished" of the
// page that a retry replaced) are ignored. Bridge messages are taken only while the view shows
// a page of the academy's own origin; the page's forwarding script passes on window messages
// of that origin only.

#include "core/clock.h"
#include "core/state/provider_scope.h"
#include "features/web_platforms/bridge_message.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tolva {

// The stages of one load attempt, for the log of a load that never ends.
class LoadStageClock {
public:
    LoadStageClock();

    void enter(const QString &name);
    const QString &stage() const { return _stage; }
    // "cookies=3ms › authorize=120ms › page_load=(en cours) 19877ms · started=true progress=40%"
    QString summary() const;

    bool started = false;
    int progress = 0;

private:
    qint64 elapsed() const;

    qint64 _createdMs;
    QString _stage = QStringLiteral("cookies");
    qint64 _stageStartMs = 0;
    QStringList _finished;
};

// The web view's profile: one persistent storage folder (cookies, site storage) per purge
// generation. Purging moves the views to a fresh folder and deletes the earlier ones, so
// nothing of the earlier session (the platforms keep their language in it) remains.
class WebViewStorage {
public:
    // `root` is the folder holding the generations; the application's default when empty.
    explicit WebViewStorage(QString root = {});

    QString profileName() const;
    QString storagePath() const;
    void purge();

    // Under the application-support folder.
    static WebViewStorage application();

private:
    int generation() const;
    QString _root;
};

// Clears every cookie of the application's web views; the sign-out reaches it through
// webSessionPurgeProvider (features/account/web_session.h), which the shell points here.
void purgeWebViewCookies();

class GlobalParamStore;
// Remembers the interface language the web views last ran under; true when it changed (their
// cookies then belong to another language).
QCoro::Task<bool> rememberWebViewLocale(const GlobalParamStore &store, QString locale);

class AuthenticatedWebViewModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(int attempt READ attempt NOTIFY stateChanged)
    // Empty until the current attempt's address is resolved: the view is made then.
    Q_PROPERTY(QUrl url READ url NOTIFY stateChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY stateChanged)
    Q_PROPERTY(QString storagePath READ storagePath NOTIFY stateChanged)
    // Run in the academy's pages: the bridge object (at document creation, after the channel's
    // own script) and the forwarding of window messages (after each finished load).
    Q_PROPERTY(QString bridgeScript READ bridgeScript NOTIFY stateChanged)
    Q_PROPERTY(QString forwardingScript READ forwardingScript NOTIFY stateChanged)
public:
    using Resolver = std::function<QCoro::Task<QString>()>;
    static constexpr qint64 kWatchdogMs = 20000;

    explicit AuthenticatedWebViewModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~AuthenticatedWebViewModel() override;

    QString title() const { return _title; }
    void setTitle(const QString &title);
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    int attempt() const { return _attempt; }
    QUrl url() const { return _url; }
    QString profileName() const { return _profileName; }
    QString storagePath() const { return _storagePath; }
    QString bridgeScript() const;
    QString forwardingScript() const;
    // True for an address of the academy's own origin: only there is the bridge exposed.
    Q_INVOKABLE bool isAcademyPage(const QUrl &pageUrl) const;

    // The conversation-practice page, or an academy page by its address.
    Q_INVOKABLE void startTolvachat();
    Q_INVOKABLE void startAcademyPage(const QString &address);
    void start(Resolver resolver);
    Q_INVOKABLE void retry();

    // The view's callbacks, with the attempt they belong to.
    Q_INVOKABLE void pageStarted(int attempt);
    Q_INVOKABLE void pageProgress(int attempt, int percent);
    Q_INVOKABLE void pageFinished(int attempt);
    Q_INVOKABLE void pageError(int attempt, int code, const QString &description);
    // A message of the page's bridge; `pageUrl` is the address the view shows.
    Q_INVOKABLE void bridgeMessage(int attempt, const QString &message, const QUrl &pageUrl);
    // After the learner confirmed an outside link: opened when it is http or https.
    Q_INVOKABLE void openExternal(const QString &url);

    // Where bridge messages may come from.
    void setBridgeOrigin(const QUrl &origin) { _origin = origin; }

signals:
    void titleChanged();
    void stateChanged();
    // Ask the learner before opening `url` outside.
    void externalLinkRequested(const QString &url);
    // Run the forwarding script in the loaded page.
    void forwardingRequested();

private:
    QCoro::Task<void> run(QPointer<AuthenticatedWebViewModel> self, int attempt);
    QCoro::Task<void> clearCookiesIfLocaleChanged();
    QCoro::Task<void> follow(NavigateInApp action);
    void onWatchdog(int attempt);
    void setState(bool loading, bool failed);
    bool isCurrent(int attempt) const { return attempt == _attempt; }
    QString originText() const;

    QString _title;
    bool _loading = true;
    bool _failed = false;
    int _attempt = 0;
    QUrl _url;
    QUrl _origin;
    QString _profileName;
    QString _storagePath;
    Resolver _resolver;
    std::unique_ptr<LoadStageClock> _clock;
    std::shared_ptr<TimerHandle> _watchdog;
};

} // namespace tolva
