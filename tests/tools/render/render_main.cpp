// Renders a QML component of the Tolva module to a PNG file, offscreen.
//   tolva_render <qml url or file> <out.png> [--size 390x844] [--dark] [--wait ms]
// or the application at one location, with the launch gate open (or as stored with --gate):
//   tolva_render app <out.png> --location "/learn?mode=review" [--data folder] [--gate privacy|onboarding|open]

#include "core/state/provider_scope.h"
#include "features/onboarding/onboarding_done.h"
#include "features/privacy/privacy_provider.h"
#include "features/settings/settings_provider.h"
#include "navigation/app_router.h"
#include "qml/register_types.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TolvaPlugin)

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tolva_render <qml> <out.png> [--size WxH] [--dark] [--wait ms]\n");
        return 2;
    }
    QSize size(390, 844);
    int waitMs = 800;
    bool dark = false;
    QString location;
    QString dataFolder;
    QString gate = QStringLiteral("open");
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const auto parts = args[++i].split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--wait") && i + 1 < args.size()) {
            waitMs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--location") && i + 1 < args.size()) {
            location = args[++i];
        } else if (args[i] == QLatin1String("--data") && i + 1 < args.size()) {
            dataFolder = args[++i];
        } else if (args[i] == QLatin1String("--gate") && i + 1 < args.size()) {
            gate = args[++i];
        }
    }

    // The application's data folder (the screens' services read below it).
    if (!dataFolder.isEmpty())
        qputenv("XDG_DATA_HOME", QFileInfo(dataFolder).absoluteFilePath().toUtf8());
    std::unique_ptr<tolva::ProviderContainer> container;
    if (!location.isEmpty() || args[1] == QLatin1String("app")) {
        std::vector<tolva::Override> overrides;
        if (dark)
            overrides.push_back(tolva::settingsProvider.overrideWithValue(tolva::AppSettings{true}));
        container = std::make_unique<tolva::ProviderContainer>(std::move(overrides));
        if (gate != QLatin1String("privacy"))
            container->readNotifier(tolva::privacyProvider).set(tolva::PrivacyChoice{});
        if (gate == QLatin1String("open"))
            container->readNotifier(tolva::onboardingDoneProvider).set(true);
        container->read(tolva::routerProvider)->go(location.isEmpty() ? QStringLiteral("/") : location);
        tolva::ProviderScope::setCurrent(container.get());
    }

    tolva::registerQmlTypes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QUrl url = container ? QUrl(QStringLiteral("qrc:/Tolva/core/widgets/TolvaApp.qml"))
                     : args[1].contains(QLatin1String(":/")) ? QUrl(args[1]) : QUrl::fromLocalFile(args[1]);
    QQmlComponent component(&engine, url);
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    object->setProperty("darkMode", dark);
    QQuickWindow *window = qobject_cast<QQuickWindow *>(object);
    std::unique_ptr<QQuickWindow> ownWindow;
    if (!window) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            std::fprintf(stderr, "the component is neither a window nor an item\n");
            return 1;
        }
        ownWindow = std::make_unique<QQuickWindow>();
        window = ownWindow.get();
        item->setParentItem(window->contentItem());
        item->setSize(size);
    }
    window->resize(size);
    window->show();
    QTimer::singleShot(waitMs, [&] {
        const bool ok = window->grabWindow().save(args[2]);
        std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(args[2]));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
