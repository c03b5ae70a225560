#include "core/state/provider_scope.h"
#include "qml/register_types.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TolvaPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        tolva::registerQmlTypes();
        // Models created by the tests read this container.
        tolva::ProviderScope::setCurrent(new tolva::ProviderContainer({}, {}, QStringLiteral("state"), qApp));
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(tolva_qml, Setup)

#include "qml_test_main.moc"
