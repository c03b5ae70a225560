// The process whose start and memory the budgets measure: the real application over a seeded
// course, driven the way journeys drive it.
//   tolva_review_probe prepare <home>   first start over <home>, then 30 learnt cards made due
//   tolva_review_probe prepare-app <home>
//                                       the same on today's date, and the device's settings
//                                       written where the application keeps them without a
//                                       Secret Service: a folder for `quendrel` itself, started
//                                       once with its window (its next start is a second one)
//   tolva_review_probe prepare-app:<cards> <home>
//                                       the same over a course of <cards> generated cards, a
//                                       third of them learnt, and a year of daily statistics,
//                                       started once with its window: a returning learner
//                                       whose course has that size
//   tolva_review_probe review <home>    the review session; prints "home_rss_kb=<n>" at rest on
//                                       the home before it, "rest_rss_kb=<n>" at rest after it,
//                                       and "peak_rss_kb=<n>" (this process's own high mark)
//   tolva_review_probe items <home>     the home of a second start at rest, at 390x844 then at
//                                       1100x700: prints "<size>_<part>_items=<n>", the items
//                                       made, and "<size>_<part>_items_shown=<n>", those shown
//                                       (visible, of some size, inside the window), for the
//                                       window and the home's screen
//   tolva_review_probe review-unreachable <home>
//                                       the same session with the sound host out of reach: each
//                                       card tries the remote sound, then speaks its text
// At rest each mode also prints the C heap ("<when>_heap_used_kb", "_heap_free_kb": free but
// kept inside the heap, "_heap_mmap_kb": large blocks mapped on their own). With
// TOLVA_PROBE_SMAPS=<prefix> it also copies its /proc/self/smaps at each rest to
// "<prefix>.<when>", to see what a session leaves mapped, and with TOLVA_PROBE_EXIT_AT=<when>
// as well it ends right there (under heaptrack, what is allocated then counts as leaked).
// The harness's content store serves the cards' recordings, as the trial services do (the
// shipped recordings, one per card), so that the start's prefetch fills the sound cache and the
// session plays files, as a learner's installation does.

#include "design_system/fonts.h"
#include "features/course_database/app_database.h"
#include "features/course_database/card_search.h"
#include "core/storage/keychain.h"
#include "generated_course.h"
#include "journeys/journey_app.h"
#include "support/qt_test_helpers.h"
#include "qml_engine/qml_support.h"
#include "journey_probe.h"
#include "resident_kb.h"
#include "design_system/web_engine_setup.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using tolva::bench::restFor;
using tolva::bench::statusKb;

QString g_mode;
QString g_home;

// Every learnt card gets a real recording on the content store, at the path the sound host
// uses; the shipped recordings are handed out in turn.
void publishCardSounds(tolva::journey::JourneyApp &app)
{
    const QString shipped = QStringLiteral(":/assets/data/assets/sounds/en/sound");
    const QStringList files = QDir(shipped).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no shipped recording under " << qPrintable(shipped);
    const auto rows = app.query(QStringLiteral("en"), QStringLiteral("SELECT card_id FROM card_stat ORDER BY card_id"));
    qsizetype next = 0;
    for (const QVariantMap &row : rows) {
        QFile from(shipped + QLatin1Char('/') + files.at(next++ % files.size()));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        const QString id = row.value(QStringLiteral("card_id")).toString();
        app.contentStore().writeFile(QStringLiteral("en/data/assets/sounds/en/sound/en_%1.mp3").arg(id), from.readAll());
    }
}

// The harness keeps the device's settings (privacy choice, onboarding done) in a keychain in
// memory; the application without a Secret Service reads them from its settings file.
void writeDeviceSettings(tolva::journey::JourneyApp &app)
{
    tolva::FileKeychain file(tolva::FileKeychain::defaultPath());
    for (const auto &[key, value] : app.keychain()->items) {
        if (!tolva::isSecretKey(key))
            tolva::test::await(file.write(key, value));
    }
}

// The course's cards replaced by `cards` generated ones, a third of them learnt (a sixth of
// those due), the search's copy of them made as an import makes it, and a year of daily
// statistics before `nowMs`.
void seedCourseOfSize(tolva::journey::JourneyApp &app, int cards, qint64 nowMs)
{
    using namespace tolva;
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(app.courseDatabasePath(QStringLiteral("en"))));
    Batch batch;
    batch.customStatement(QStringLiteral("DELETE FROM card_stat"));
    batch.customStatement(QStringLiteral("DELETE FROM card"));
    bench::addGeneratedCards(batch, cards, cards / 3, double(nowMs / 1000));
    batch.customStatement(
        QStringLiteral("WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < 365) "
                       "INSERT INTO stat (date, name, value) "
                       "SELECT ?1 - i * 86400000, 'nbCardReviewed', 20 + i % 30 FROM d UNION ALL "
                       "SELECT ?1 - i * 86400000, 'nbCardKnown', ?2 * (366 - i) / 366 FROM d UNION ALL "
                       "SELECT ?1 - i * 86400000, 'nbCardMature', ?2 * (366 - i) / 732 FROM d UNION ALL "
                       "SELECT ?1 - i * 86400000, 'reviewThinkingTime', 300 + i % 200 FROM d UNION ALL "
                       "SELECT ?1 - i * 86400000, 'dailyAppTime', 600 + i % 400 FROM d"),
        {double(nowMs), cards / 3});
    bench::wait(db->batch(std::move(batch)));
    bench::wait(db->atomically<int>([](StatementExecutor &ex) {
        refreshCardSearch(ex);
        return 0;
    }));
    QCoro::waitFor(db->close());
}

// Items under `item` (itself included): those made, and those shown (visible, not transparent,
// of some size, and inside the window).
struct ItemCount {
    int made = 0;
    int shown = 0;
};

void countItems(QQuickItem *item, const QRectF &window, ItemCount &count)
{
    ++count.made;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0 && box.intersects(window))
        ++count.shown;
    for (QQuickItem *child : item->childItems())
        countItems(child, window, count);
}

void printItems(tolva::journey::JourneyApp &app, const char *size)
{
    QQuickItem *home = app.find(QStringLiteral("homeScreen"));
    ASSERT_TRUE(home && home->window());
    QQuickWindow *window = home->window();
    const QRectF inside(0, 0, window->width(), window->height());
    ItemCount all, ofHome;
    countItems(window->contentItem(), inside, all);
    countItems(home, inside, ofHome);
    std::printf("%s_window_items=%d\n%s_window_items_shown=%d\n%s_home_items=%d\n%s_home_items_shown=%d\n", size, all.made, size,
                all.shown, size, ofHome.made, size, ofHome.shown);
    std::fflush(stdout);
}

// The C heap of the process: what is handed out, and what is kept free inside it.
void printHeap(const char *when)
{
    const struct mallinfo2 m = mallinfo2();
    std::printf("%s_heap_used_kb=%zu\n%s_heap_free_kb=%zu\n%s_heap_mmap_kb=%zu\n", when, m.uordblks / 1024, when,
                m.fordblks / 1024, when, m.hblkhd / 1024);
    std::fflush(stdout);
}

void dumpMappings(const char *when)
{
    const QByteArray prefix = qgetenv("TOLVA_PROBE_SMAPS");
    if (prefix.isEmpty())
        return;
    QFile from(QStringLiteral("/proc/self/smaps"));
    QFile to(QString::fromLocal8Bit(prefix + '.' + when));
    if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        to.write(from.readAll());
    to.close();
    // For heaptrack: what is still allocated at this rest counts as leaked.
    if (qgetenv("TOLVA_PROBE_EXIT_AT") == when)
        std::_Exit(0);
}

TEST(ReviewProbe, Runs)
{
    using tolva::journey::JourneyApp;
    JourneyApp app(g_home);
    const bool forApplication = g_mode.startsWith(QLatin1String("prepare-app"));
    const int courseCards = g_mode.section(QLatin1Char(':'), 1).toInt();
    if (forApplication)
        app.clock().set(QDateTime::currentMSecsSinceEpoch());
    app.seedReturningLearner();
    if (g_mode != QLatin1String("review-unreachable"))
        app.serveCardSounds();
    if (g_mode == QLatin1String("prepare") || forApplication) {
        app.installWithoutWindow();
        // Thirty cards learnt three days ago, all due an hour ago.
        const qint64 now = app.clock().nowMs();
        app.seedLearntCards(QStringLiteral("en"), 30, now - 3 * 86400000LL, now - 3600000);
        if (courseCards > 0)
            seedCourseOfSize(app, courseCards, now);
        else
            publishCardSounds(app);
        if (forApplication)
            writeDeviceSettings(app);
        if (forApplication) {
            // A returning learner has started the application before: what a first start with
            // the window writes once (settings read with their default, the streak) is there,
            // and the home's first-time guidance was shown.
            app.start();
            ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
            restFor(1500);
            // The learner went through the home's coach mark, which then is not shown again.
            app.dismissCoachMark();
            restFor(500);
            app.stop();
            // What that start wrote to the device's settings (the coach mark seen) is kept.
            writeDeviceSettings(app);
        }
        return;
    }
    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    if (g_mode == QLatin1String("items")) {
        restFor(1000);
        printItems(app, "narrow");
        app.find(QStringLiteral("homeScreen"))->window()->resize(1100, 700);
        ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
        restFor(1000);
        printItems(app, "wide");
        app.stop();
        return;
    }
    restFor(2000);
    printHeap("home");
    dumpMappings("home");
    std::printf("home_rss_kb=%ld\n", statusKb("VmRSS:"));
    std::fflush(stdout);
    app.tap(QStringLiteral("cardPrimary"));
    EXPECT_GT(app.answerCardsUntilEnd(), 0);
    app.tap(QStringLiteral("homeButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    // At rest on the home: what the session left behind has settled.
    restFor(2000);
    printHeap("rest");
    dumpMappings("rest");
    std::printf("rest_rss_kb=%ld\npeak_rss_kb=%ld\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
    std::fflush(stdout);
    app.stop();
}

} // namespace

int main(int argc, char **argv)
{
    return tolva::bench::runJourneyProbe(argc, argv, "tolva_review_probe prepare|prepare-app[:<cards>]|items|review|review-unreachable <home>", g_mode, g_home);
}
