// Runner of the journeys: the application's process set-up (the mode of the files it makes,
// fonts, QML types, the web engine's preparation) around GoogleTest, with a home of its own:
// empty data, settings and cache folders, no session bus (nothing reaches the desktop's keyring
// or notifications), a French device in the Paris time zone.

#include "design_system/fonts.h"
#include "handoff/private_files.h"
#include "qml_engine/qml_support.h"
#include "design_system/web_engine_setup.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")).toUtf8());
    qputenv("LANG", "fr_FR.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("TZ", "Europe/Paris");
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    tolva::private_files::restrictNewFileModes();
    tolva::prepareWebEngine(tolva::WebEngineRun::tests);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    tolva::loadFonts();
    tolva::prepareQml();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
