#include "core/prototype_flags.h"
#include "core/state/provider_scope.h"
#include "features/home/home_providers.h"
#include "qml/register_types.h"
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
    // From now on addresses opened outside are only recorded; `openedUrls` lists them.
    Q_INVOKABLE void recordOpenedUrls()
    {
        _opener = std::make_shared<TestUrlOpener>();
        tolva::UrlOpener::setInstance(_opener);
    }
    Q_INVOKABLE QStringList openedUrls() const { return _opener ? _opener->opened : QStringList(); }

private:
    std::shared_ptr<TestUrlOpener> _opener;
};

class Setup : public QObject {
    Q_OBJECT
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
