// The process whose memory the budget measures: the real application over a seeded course,
// driven through one review session to its end and back home, the way journeys drive it.
//   tolva_review_probe prepare <home>   first start over <home>, then 30 learnt cards made due
//   tolva_review_probe review <home>    the review session; prints "rest_rss_kb=<n>" at rest

#include "design_system/fonts.h"
#include "journeys/journey_app.h"
#include "qml/register_types.h"
#include "resident_kb.h"
#include "qml/web_engine_setup.h"

#include <QFile>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(TolvaPlugin)

namespace {

using tolva::bench::residentKb;

QString g_mode;
QString g_home;

TEST(ReviewProbe, Runs)
{
    using tolva::journey::JourneyApp;
    JourneyApp app(g_home);
    app.seedReturningLearner();
    if (g_mode == QLatin1String("prepare")) {
        app.installWithoutWindow();
        // Thirty cards learnt three days ago, all due an hour ago.
        const qint64 now = app.clock().nowMs();
        app.seedLearntCards(QStringLiteral("en"), 30, now - 3 * 86400000LL, now - 3600000);
        return;
    }
    app.start();
    app.tap(QStringLiteral("cardPrimary"));
    EXPECT_GT(app.answerCardsUntilEnd(), 0);
    app.tap(QStringLiteral("homeButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    // At rest on the home: what the session left behind has settled.
    app.waitUntil([] { return false; }, 2000);
    std::printf("rest_rss_kb=%ld\n", residentKb());
    std::fflush(stdout);
    app.stop();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tolva_review_probe prepare|review <home>\n");
        return 2;
    }
    g_mode = QString::fromLocal8Bit(argv[1]);
    g_home = QString::fromLocal8Bit(argv[2]);
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("TZ", "Europe/Paris");
    tzset();
    tolva::prepareWebEngine(tolva::WebEngineRun::tests);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    tolva::loadFonts();
    tolva::registerQmlTypes();
    int testArgc = 1;
    ::testing::InitGoogleTest(&testArgc, argv);
    return RUN_ALL_TESTS();
}
