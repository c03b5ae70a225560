// The yardstick of the start-up budget: a bare Qt Quick window that shows one rectangle,
// started the way the application is (same platform, same scene graph backend).

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window { width: 390; height: 844; visible: true; color: \"white\"\n"
                      "  Rectangle { anchors.centerIn: parent; width: 200; height: 120; color: \"#3AD4C0\" } }\n",
                      QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        qCritical("%s", qPrintable(component.errorString()));
        return 1;
    }
    return app.exec();
}
