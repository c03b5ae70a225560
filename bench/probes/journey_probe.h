#pragma once

// What the probes that drive the application through the journeys' harness share: their start
// (a mode and a home folder, the journeys' locale and time zone, the application's QML types)
// and a rest with the event loop asleep.

#include "design_system/fonts.h"
#include "qml_engine/qml_support.h"
#include "design_system/web_engine_setup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tolva::bench {

// Lets the application run for `ms` with the event loop asleep between its events (the
// harness's waits poll, which would be the processor time measured).
inline void restFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads `<mode> <home>` from the command line (printing `usage` when they are missing) and runs
// the probe's tests in an application set up as the journeys' one.
inline int runJourneyProbe(int argc, char **argv, const char *usage, QString &mode, QString &home)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    mode = QString::fromLocal8Bit(argv[1]);
    home = QString::fromLocal8Bit(argv[2]);
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("TZ", "Europe/Paris");
    tzset();
    prepareWebEngine(WebEngineRun::tests);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    loadFonts();
    prepareQml();
    int testArgc = 1;
    ::testing::InitGoogleTest(&testArgc, argv);
    return RUN_ALL_TESTS();
}

} // namespace tolva::bench
