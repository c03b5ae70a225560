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
    // With the software scene graph the engine draws its pages in software too and needs no
    // OpenGL: the context shared with the windows would only map a GL driver (the software one
    // and LLVM under X11, tens of MiB) on every start.
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND").isEmpty() ? qgetenv("QMLSCENE_DEVICE") : qgetenv("QT_QUICK_BACKEND");
    if (backend == "software")
        return;
    // As the engine's initialise does: its pages are drawn through OpenGL with textures shared
    // with the window's context, so the application makes the shared context at start-up.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace tolva
