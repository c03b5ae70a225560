#include "qml/web_engine_setup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>

#include <unistd.h>

namespace tolva {

void prepareWebEngine(WebEngineRun run)
{
    // The engine's sandbox cannot start as root (CI containers) nor in the offscreen test runs.
    if ((run == WebEngineRun::tests || ::geteuid() == 0) && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the engine's initialise does: its pages are drawn through OpenGL with textures shared
    // with the window's context, so the application makes the shared context at start-up.
    // An explicit software scene graph (QT_QUICK_BACKEND) still wins.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace tolva
