#include "design_system/web_engine_setup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>

#include <unistd.h>

// QtGui's setter of the context shared by every OpenGL context (what the application object
// calls for Qt::AA_ShareOpenGLContexts); exported, without a public header.
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace tolva {

namespace {

// The scene graph draws without OpenGL: the windows never make a context of their own.
bool softwareSceneGraph()
{
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND").isEmpty() ? qgetenv("QMLSCENE_DEVICE") : qgetenv("QT_QUICK_BACKEND");
    return backend == "software" || backend == "softwarecontext";
}

} // namespace

void prepareWebEngine(WebEngineRun run)
{
    // The engine's sandbox cannot start as root (CI containers) nor in the offscreen test runs.
    if ((run == WebEngineRun::tests || ::geteuid() == 0) && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the engine's initialise does: its pages are drawn through OpenGL with textures shared
    // with the window's context, so that shared context must exist before the first window
    // makes its own. An explicit software scene graph (QT_QUICK_BACKEND) still wins; then no
    // window uses OpenGL and the shared context (under X11 the GL driver: tens of MiB and tens
    // of milliseconds) waits for the first web page (prepareWebViews).
    if (!softwareSceneGraph())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void prepareWebViews()
{
    // The engine reads the shared context when it starts, and fails without one.
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // As the application object does: the context is shared even when it could not be made
    // (no display), the engine then draws in software.
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

void WebEngineGate::prepare()
{
    prepareWebViews();
    if (!std::exchange(_ready, true))
        emit readyChanged();
}

} // namespace tolva

// Its own object: a program that uses nothing of Qt Quick (the reminder agent) then links none.
#include "moc_web_engine_setup.cpp"
