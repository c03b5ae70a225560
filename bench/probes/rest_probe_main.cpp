// The process of the budget "no processor at rest": the real application over a seeded course,
// driven the way journeys drive it, shown on each main screen a learner sees, then left alone.
//   tolva_rest_probe prepare <home>    first start over <home> (installs the course), 30 learnt
//                                      cards made due
//   tolva_rest_probe browser <home>    the same for the home and the browser only
//   tolva_rest_probe screens <home>    a second start; on each screen, after it settled, the
//                                      processor time of the process and of every process it
//                                      started (the web engine's) over ten seconds at rest, one
//                                      line per screen:
//                                      "rest <screen> cpu_percent=<x> children=<n> rss_kb=<n>
//                                       children_pss_kb=<n> anon_kb=<n> file_kb=<n>" (the
//                                      children's proportional size: they share most of their
//                                      pages; this process's resident size, anonymous and mapped
//                                      from files)
// The in-application browser is measured before a page opens (the home), while it shows a local
// page that keeps moving ("browser_open_playing"), and on the home after it closed. A playing
// dialogue is measured too ("dialogue_playing"). What plays is not at rest: the benchmark leaves
// those out of the worst screen.

#include "core/routing/router.h"
#include "core/utils/platform_links.h"
#include "design_system/fonts.h"
#include "journeys/journey_app.h"
#include "qml_engine/qml_support.h"
#include "design_system/web_engine_setup.h"
#include "journey_probe.h"
#include "resident_kb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHttpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using tolva::bench::restFor;
using tolva::bench::statusKb;

QString g_mode;
QString g_home;

struct ProcessStat {
    pid_t parent = 0;
    // Processor time of the process (all its threads) and of its children that it reaped, in
    // clock ticks: a child that ends during the rest still counts, in its parent's figures.
    long long ticks = 0;
};

// Every process of the machine that this one started, directly or not, with this one.
std::map<pid_t, ProcessStat> processTree()
{
    std::map<pid_t, ProcessStat> all;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = file.readAll();
        // The command name is in parentheses and may hold spaces: the fields follow its end.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 15)
            continue;
        // From the state (field 3 of stat): ppid is 1 further, utime 11, stime 12, cutime 13, cstime 14.
        ProcessStat s;
        s.parent = pid_t(fields[1].toInt());
        s.ticks = fields[11].toLongLong() + fields[12].toLongLong() + fields[13].toLongLong() + fields[14].toLongLong();
        all.emplace(pid, s);
    }
    std::map<pid_t, ProcessStat> tree;
    std::set<pid_t> members{::getpid()};
    // Parents come before their children often but not always: repeat until nothing is added.
    for (bool added = true; added;) {
        added = false;
        for (const auto &[pid, s] : all) {
            if (!members.count(pid) && members.count(s.parent)) {
                members.insert(pid);
                added = true;
            }
        }
    }
    for (pid_t pid : members) {
        if (all.count(pid))
            tree.emplace(pid, all.at(pid));
    }
    return tree;
}

long long treeTicks(const std::map<pid_t, ProcessStat> &tree)
{
    long long sum = 0;
    for (const auto &[pid, s] : tree)
        sum += s.ticks;
    return sum;
}

// Processor ticks of each thread of the processes of `tree`, by "<pid>/<thread name>".
std::map<QString, long long> threadTicks(const std::map<pid_t, ProcessStat> &tree)
{
    std::map<QString, long long> out;
    for (const auto &[pid, s] : tree) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = file.readAll();
            const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                out[QStringLiteral("%1/%2").arg(pid).arg(QString::fromUtf8(name))] += fields[11].toLongLong() + fields[12].toLongLong();
        }
    }
    return out;
}

// The proportional resident size of a process (its share of the pages it shares with others).
long pssKb(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// After the screen settled: the share of one core that the process and its children used over
// ten seconds, their number and resident sizes.
void measureRest(const char *screen)
{
    restFor(3000);
    // With TOLVA_REST_THREADS set, the threads that used the processor are listed.
    const bool threads = qEnvironmentVariableIsSet("TOLVA_REST_THREADS");
    const auto treeBefore = processTree();
    const long long before = treeTicks(treeBefore);
    const auto threadsBefore = threads ? threadTicks(treeBefore) : std::map<QString, long long>();
    QElapsedTimer rest;
    rest.start();
    restFor(10000);
    const auto tree = processTree();
    if (threads) {
        for (const auto &[name, ticks] : threadTicks(tree)) {
            const long long used = ticks - (threadsBefore.count(name) ? threadsBefore.at(name) : 0);
            if (used > 0)
                std::printf("  thread %s ticks=%lld\n", qPrintable(name), used);
        }
    }
    const double seconds = double(rest.nsecsElapsed()) / 1e9;
    const double share = double(treeTicks(tree) - before) / double(::sysconf(_SC_CLK_TCK)) / seconds * 100.0;
    long childrenKb = 0;
    for (const auto &[pid, s] : tree) {
        if (pid != ::getpid())
            childrenKb += std::max(0L, pssKb(pid));
    }
    std::printf("rest %s cpu_percent=%.3f children=%d rss_kb=%ld children_pss_kb=%ld anon_kb=%ld file_kb=%ld\n", screen, share,
                int(tree.size()) - 1, statusKb("VmRSS:"), childrenKb, statusKb("RssAnon:"), statusKb("RssFile:"));
    std::fflush(stdout);
}

// Shows a location and waits for the item that says its screen is there.
bool show(tolva::journey::JourneyApp &app, const QString &location, const QString &item)
{
    app.container()->read(tolva::routerProvider)->go(location);
    return app.waitFor(item) && app.waitUntilStill();
}

// A page as outside pages are: it keeps moving (an animation, a timer) while it is shown.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Page</title>
<style>@keyframes turn { to { transform: rotate(360deg); } }
#spin { width: 40px; height: 40px; background: teal; animation: turn 1s linear infinite; }</style></head>
<body><h1>Une page</h1><p>Un paragraphe de texte, pour que la page ait quelque chose à dessiner.</p>
<div id="spin"></div><p id="clock"></p>
<script>setInterval(function () { document.getElementById("clock").textContent = Date.now(); }, 50);</script>
</body></html>)";

TEST(RestProbe, Runs)
{
    using tolva::journey::JourneyApp;
    JourneyApp app(g_home);
    app.seedReturningLearner();
    if (g_mode == QLatin1String("prepare")) {
        app.installWithoutWindow();
        const qint64 now = app.clock().nowMs();
        app.seedLearntCards(QStringLiteral("en"), 30, now - 3 * 86400000LL, now - 3600000);
        return;
    }
    QHttpServer pages;
    pages.route(QStringLiteral("/page"), [] { return QHttpServerResponse("text/html", QByteArray(kPage)); });
    const int port = pages.listen(QHostAddress::LocalHost, 0);
    ASSERT_GT(port, 0);

    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    measureRest("home");

    const QString category = app.query(QStringLiteral("en"),
                                       QStringLiteral("SELECT category FROM card WHERE typeCard NOT LIKE 'PAGE%' "
                                                      "GROUP BY category ORDER BY COUNT(*) DESC LIMIT 1"))
                                 .at(0)
                                 .value(QStringLiteral("category"))
                                 .toString();
    const qint64 lesson = app.scalar(QStringLiteral("en"), QStringLiteral("SELECT id FROM card WHERE typeCard LIKE 'PAGE%' LIMIT 1"));

    struct Screen {
        const char *name;
        QString location;
        QString item;
    };
    const Screen screens[] = {
        {"learn_tab", QStringLiteral("/stack"), QStringLiteral("learningStackScreen")},
        {"explore_tab", QStringLiteral("/explore"), QStringLiteral("exploreScreen")},
        {"category", QStringLiteral("/explore/cat/") + QString::fromUtf8(QUrl::toPercentEncoding(category)),
         QStringLiteral("categoryScreen")},
        {"lesson", QStringLiteral("/explore/card/%1").arg(lesson), QStringLiteral("cardDetailScreen")},
        {"progress_tab", QStringLiteral("/progress"), QStringLiteral("progressScreen")},
        {"more_tab", QStringLiteral("/settings"), QStringLiteral("plusHubScreen")},
        {"settings", QStringLiteral("/settings/preferences"), QStringLiteral("settingsScreen")},
    };
    const bool browserOnly = g_mode == QLatin1String("browser");
    for (const Screen &s : screens) {
        if (browserOnly)
            break;
        ASSERT_TRUE(show(app, s.location, s.item)) << s.name << qPrintable(app.describeScreen());
        measureRest(s.name);
    }

    // A dialogue, opened from the home as a learner does.
    if (!browserOnly) {
        ASSERT_TRUE(show(app, QStringLiteral("/"), QStringLiteral("nextStepHome")));
        app.tap(QStringLiteral("shortcut_dialogues"));
        ASSERT_TRUE(app.waitFor(QStringLiteral("dialogRow_0")));
        for (int attempt = 0; attempt < 3 && !app.find(QStringLiteral("dialogScreen")); ++attempt) {
            app.tap(QStringLiteral("dialogRow_0"));
            app.waitUntil([&] { return app.find(QStringLiteral("dialogScreen")) != nullptr; }, 3000);
        }
        ASSERT_TRUE(app.waitFor(QStringLiteral("dialogScreen")) && app.waitUntilStill()) << qPrintable(app.describeScreen());
        // Playing is not rest (its lines, then the countdown to the next step, then that step):
        // measured for the record; the rest is the dialogue that the learner paused.
        measureRest("dialogue_playing");
        app.tap(app.find(QStringLiteral("handoffPause")) ? QStringLiteral("handoffPause") : QStringLiteral("dialogPlayPause"));
        measureRest("dialogue_paused");

        // The review session at its first card.
        ASSERT_TRUE(show(app, QStringLiteral("/"), QStringLiteral("nextStepHome")));
        app.tap(QStringLiteral("cardPrimary"));
        ASSERT_TRUE(app.waitFor(QStringLiteral("learnSessionScreen")) && app.waitFor(QStringLiteral("flipCardButton")) && app.waitUntilStill())
            << qPrintable(app.describeScreen());
        measureRest("session_card");
    }

    // The in-application browser over a local page, then closed.
    ASSERT_TRUE(show(app, QStringLiteral("/"), QStringLiteral("nextStepHome")));
    ASSERT_TRUE(tolva::InAppBrowser::instance().open(QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(port))));
    ASSERT_TRUE(app.waitFor(QStringLiteral("inAppBrowserWebView"), 30000));
    ASSERT_TRUE(app.waitUntil(
        [&] {
            QQuickItem *web = app.find(QStringLiteral("inAppBrowserWebView"));
            return web && !web->property("loading").toBool() && web->property("title").toString() == QLatin1String("Page");
        },
        30000));
    measureRest("browser_open_playing");
    app.tap(QStringLiteral("inAppBrowserClose"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("inAppBrowserScreen")));
    measureRest("browser_closed");
    restFor(20000);
    measureRest("browser_closed_later");
    app.stop();
}

} // namespace

int main(int argc, char **argv)
{
    return tolva::bench::runJourneyProbe(argc, argv, "tolva_rest_probe prepare|screens|browser <home>", g_mode, g_home);
}
