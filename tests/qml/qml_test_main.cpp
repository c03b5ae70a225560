#include "core/async.h"
#include "core/prototype_flags.h"
#include "core/state/provider_scope.h"
#include "features/crisp_support/crisp_support.h"
#include "features/crisp_support/support_chat_view.h"
#include "features/home/home_providers.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "qml/register_types.h"
#include "qml/web_engine_setup.h"
#include "support/local_content_store.h"

#include "core/utils/platform_links.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TolvaPlugin)

// The next-step home of the tests' container: none (the provider fails, so the shell reads the
// learning counters) until a test gives a backlog.
std::shared_ptr<std::optional<tolva::HomeState>> testHomeState()
{
    static auto home = std::make_shared<std::optional<tolva::HomeState>>();
    return home;
}

QCoro::Task<tolva::HomeState> testHomeStateOf(std::shared_ptr<std::optional<tolva::HomeState>> home)
{
    if (!*home)
        throw std::runtime_error("no home state in this test");
    co_return **home;
}

// Keeps the addresses that the application asked to open outside.
struct TestUrlOpener final : tolva::UrlOpener {
    QStringList opened;
    bool openExternal(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
    bool openDefault(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
};

// State of the tests' container that no screen model sets, as `testHooks`.
class TestHooks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The shell's review badge from the next-step home with a backlog of `size` cards; a
    // negative size goes back to the learning counters.
    Q_INVOKABLE void setHomeSessionSize(int size)
    {
        auto *c = tolva::ProviderScope::current();
        if (size >= 0) {
            *testHomeState() = tolva::HomeBacklog{size, size, 1};
            c->invalidate(tolva::homeStateProvider);
        }
        c->readNotifier(tolva::homeNextStepPrototypeProvider).setData(size >= 0);
    }

    // Support pages on 127.0.0.1: "/chat" and "/help" show, as their title, the session data
    // that the page's own script found when it started. Returns the server's address.
    Q_INVOKABLE QString startSupportPages()
    {
        if (!_supportPages) {
            _supportPages = std::make_unique<tolva::test::LocalContentStore>();
            if (!_supportPages->listen())
                return {};
            const tolva::test::CannedResponse page(
                200,
                "<!doctype html><html><head><title>-</title></head><body><script>"
                "document.title = JSON.stringify(window.tolvaSupportSession || null);</script></body></html>",
                {{"Content-Type", "text/html; charset=utf-8"}});
            _supportPages->setResponse("/chat", page);
            _supportPages->setResponse("/help", page);
        }
        return _supportPages->baseUrl();
    }
    // Opens the chat (or the help centre) of the test container's chat view through the web
    // client against those pages, with a reported card and a fixed report time.
    Q_INVOKABLE void openSupportChat(bool helpdesk)
    {
        const QString base = startSupportPages();
        auto *c = tolva::ProviderScope::current();
        _supportClient = std::make_shared<tolva::WebSupportChatClient>(c->read(tolva::supportChatViewProvider),
                                                                       QUrl(base + QStringLiteral("/chat")),
                                                                       QUrl(base + QStringLiteral("/help")));
        if (helpdesk) {
            tolva::startDetached(_supportClient->openHelpdesk(QStringLiteral("site-1")));
            return;
        }
        const tolva::CrispSupportConfig config{QStringLiteral("site-1"), QStringLiteral("11.17"), 36, QStringLiteral("-lite"), {}, {}};
        auto session = tolva::buildCrispSessionData(config, QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC),
                                                    QStringLiteral("fr"), QString(),
                                                    {QStringLiteral("812"), QStringLiteral("la casa"), std::nullopt, std::nullopt});
        tolva::startDetached(tolva::launchCrispChat(_supportClient, QStringLiteral("site-1"), QStringLiteral("ana@x.fr"),
                                                    std::move(session)));
    }
    // A session text sent after the chat is open.
    Q_INVOKABLE void addSupportSessionText(const QString &key, const QString &value)
    {
        _supportClient->setSessionText(key, value);
    }

    // An academy on 127.0.0.1: "/academy" posts bridge messages of its own origin (as window
    // messages and through the bridge object) and holds a frame of another origin
    // ("localhost") that posts its own. Returns the academy's address.
    Q_INVOKABLE QString startAcademyPages()
    {
        if (!_academy) {
            _academy = std::make_unique<tolva::test::LocalContentStore>();
            if (!_academy->listen())
                return {};
            const QByteArray port = QByteArray::number(_academy->port());
            const QByteArray html = "text/html; charset=utf-8";
            _academy->setResponse("/academy", tolva::test::CannedResponse(200,
                "<!doctype html><html><head><title>academy</title></head><body>"
                "<iframe src=\"http://localhost:" + port + "/other\"></iframe><script>"
                "setInterval(function () {"
                "  window.postMessage(JSON.stringify({eventType: 'external', route: 'https://own.example/window'}), '*');"
                "  window.postMessage({eventType: 'external', route: 'https://own.example/object'}, '*');"
                "  if (window.TolvaBridge) TolvaBridge.postMessage(JSON.stringify({eventType: 'external', route: 'https://own.example/direct'}));"
                "}, 200);</script></body></html>", {{"Content-Type", html}}));
            _academy->setResponse("/other", tolva::test::CannedResponse(200,
                "<!doctype html><html><body><script>"
                "setInterval(function () {"
                "  parent.postMessage(JSON.stringify({eventType: 'external', route: 'https://evil.example/frame'}), '*');"
                "  try { parent.TolvaBridge.postMessage(JSON.stringify({eventType: 'external', route: 'https://evil.example/reach'})); } catch (e) {}"
                "}, 200);</script></body></html>", {{"Content-Type", html}}));
        }
        return _academy->baseUrl();
    }
    // Starts the web view's model on an address of that academy, whose origin the bridge takes.
    Q_INVOKABLE void startAcademyView(QObject *model, const QString &path)
    {
        auto *view = qobject_cast<tolva::AuthenticatedWebViewModel *>(model);
        const QString base = startAcademyPages();
        view->setBridgeOrigin(QUrl(base));
        view->start([address = base + path]() -> QCoro::Task<QString> { co_return address; });
    }

    // From now on addresses opened outside are only recorded; `openedUrls` lists them.
    Q_INVOKABLE void recordOpenedUrls()
    {
        _opener = std::make_shared<TestUrlOpener>();
        tolva::UrlOpener::setInstance(_opener);
    }
    Q_INVOKABLE QStringList openedUrls() const { return _opener ? _opener->opened : QStringList(); }

private:
    std::unique_ptr<tolva::test::LocalContentStore> _supportPages;
    std::unique_ptr<tolva::test::LocalContentStore> _academy;
    std::shared_ptr<tolva::WebSupportChatClient> _supportClient;
    std::shared_ptr<TestUrlOpener> _opener;
};

class Setup : public QObject {
    Q_OBJECT
public:
    // Made before the application object.
    Setup() { tolva::prepareWebEngine(tolva::WebEngineRun::tests); }

public slots:
    void applicationAvailable()
    {
        tolva::registerQmlTypes();
        // Models created by the tests read this container.
        std::vector<tolva::Override> overrides;
        overrides.push_back(tolva::homeStateProvider.overrideWith([](tolva::Ref) { return testHomeStateOf(testHomeState()); }));
        tolva::ProviderScope::setCurrent(new tolva::ProviderContainer(std::move(overrides), {}, QStringLiteral("state"), qApp));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testHooks"), new TestHooks(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tolva_qml, Setup)

#include "qml_test_main.moc"
