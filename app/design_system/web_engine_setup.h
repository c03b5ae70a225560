#pragma once

// Web pages (the support chat, the in-application browser, the web platforms) are shown by the
// web engine's own QML module, loaded the first time a page opens: the engine's libraries stay
// out of the start-up, which they would slow down by about a quarter. What the engine needs
// before the application object exists is set here instead of calling its initialise function,
// which would link the engine in.

#include "core/qml_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolva {

enum class WebEngineRun { application, tests };

// Call before constructing the QGuiApplication.
void prepareWebEngine(WebEngineRun run);

// Call before the first web page is made (UI thread): makes the OpenGL context that the engine
// shares with the windows when start-up did not (software scene graph). Idempotent.
void prepareWebViews();

// prepareWebViews for QML (singleton WebEngineGate): web screens call prepare() before they
// load the file that imports the engine; `ready` says it was done.
class WebEngineGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static WebEngineGate *create(QQmlEngine *, QJSEngine *) { return applicationQmlSingleton<WebEngineGate>(); }

private:
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit WebEngineGate(QObject *parent)
        : QObject(parent)
    {
    }
    bool ready() const { return _ready; }
    Q_INVOKABLE void prepare();

signals:
    void readyChanged();

private:
    bool _ready = false;
};

} // namespace tolva
