#include "shell/first_screen.h"

#include "design_system/fonts.h"
#include "navigation/app_router.h"
#include "shell/boot.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace tolva {

void prepareAfterFirstFrame(QQmlApplicationEngine &engine)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, &engine,
        [&engine, once] {
            // Once: a second frame may have been queued before the first call.
            if (!QObject::disconnect(*once))
                return;
            prepareFontsInBackground();
            new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Tolva/shell/TolvaApp.qml")), QQmlComponent::Asynchronous, &engine);
        },
        Qt::QueuedConnection);
}

void saveFirstScreenAndQuit(QQmlApplicationEngine &engine, Boot &boot, const QString &path)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return;
    auto grab = [window, path, &boot] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool saved = window->grabWindow().save(path);
        if (!saved)
            qCritical("Could not save the screenshot to %s", qPrintable(path));
        // What the picture shows, for whoever checks it (CI): the location, or the start-up's
        // error screen.
        const QString shown = boot.stage() == Boot::Stage::App && boot.container()
                                  ? boot.container()->read(appRouterProvider)->location()
                                  : QStringLiteral("(start-up error)");
        std::printf("First screen: %s\n", qPrintable(shown));
        std::fflush(stdout);
        QCoreApplication::exit(saved ? 0 : 1);
    };
    // Let the first screen settle (entrance animations, first data) before the picture.
    QObject::connect(&boot, &Boot::mounted, window, [window, grab] { QTimer::singleShot(1500, window, grab); });
}

} // namespace tolva
