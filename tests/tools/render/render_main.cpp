// Renders a QML component of the Tolva module to a PNG file, offscreen.
//   tolva_render <qml url or file> <out.png> [--size 390x844] [--dark] [--wait ms]

#include "qml/register_types.h"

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
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const auto parts = args[++i].split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--wait") && i + 1 < args.size()) {
            waitMs = args[++i].toInt();
        }
    }

    tolva::registerQmlTypes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QUrl url = args[1].contains(QLatin1String(":/")) ? QUrl(args[1]) : QUrl::fromLocalFile(args[1]);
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
