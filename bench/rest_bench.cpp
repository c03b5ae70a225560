// The budget "no processor at rest": the rest probe (the application over a seeded course) on
// each main screen, and with a web page opened and closed, the processor time of the process
// and of the processes it started over ten seconds at rest, as a share of one core; minimum and
// median of the runs, each run a fresh process. Offscreen and under an X server of its own
// (Xvfb), both with the software scene graph.

#include "bench_support.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QString probe()
{
    return QStringLiteral(TOLVA_BENCH_BIN_DIR "/tolva_rest_probe");
}

// The probe's environment: a home of its own, no session bus, the software scene graph.
QProcessEnvironment probeEnvironment(const QString &home, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("XDG_")))
            env.remove(key);
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    return env;
}

// Runs the probe to its end; false (and the end of its output in `out`) when it failed.
bool runProbe(const QString &mode, const QString &home, const QString &display, QByteArray *out)
{
    QProcess p;
    p.setProcessEnvironment(probeEnvironment(home, display));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(probe(), {mode, home});
    const bool ended = p.waitForFinished(600000);
    *out = p.readAll();
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *out = out->right(3000);
        return false;
    }
    return true;
}

// A home seeded once by the probe (the shipped course, 30 cards due), copied for each run.
struct SeededHome {
    QTemporaryDir dir;
    QByteArray failure;
    bool ok = false;
    SeededHome() { ok = runProbe(QStringLiteral("prepare"), dir.path(), {}, &failure); }
    static SeededHome &instance()
    {
        static SeededHome home;
        return home;
    }
    bool copyTo(const QString &target) const
    {
        return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), dir.path() + QStringLiteral("/."), target}) == 0;
    }
};

// The probe in `mode` ("screens" or "browser") over a copy of the seeded home, each run; arg 0:
// offscreen, arg 1: under Xvfb.
void runRestProbe(benchmark::State &state, const QString &mode)
{
    const SeededHome &seeded = SeededHome::instance();
    if (!seeded.ok) {
        state.SkipWithError(("the probe could not seed its course: " + seeded.failure).constData());
        return;
    }
    QString display;
    if (state.range(0) == 1) {
        state.SetLabel("Xvfb");
        display = QString::fromLatin1(tolva::bench::XServer::instance().display());
        if (display.isEmpty()) {
            state.SkipWithError("Xvfb is not installed");
            return;
        }
    } else {
        state.SetLabel("offscreen");
    }
    static const QRegularExpression line(
        QStringLiteral("^rest (\\S+) cpu_percent=(\\S+) children=(\\d+) rss_kb=(\\d+) children_pss_kb=(\\d+) anon_kb=(\\d+) file_kb=(\\d+)$"),
        QRegularExpression::MultilineOption);
    tolva::bench::Figures figures;
    for (auto _ : state) {
        QTemporaryDir runHome;
        if (!seeded.copyTo(runHome.path())) {
            state.SkipWithError("could not copy the seeded folder");
            return;
        }
        QByteArray out;
        if (!runProbe(mode, runHome.path(), display, &out)) {
            state.SkipWithError(("the rest probe failed: " + out).constData());
            return;
        }
        double worst = 0;
        for (auto it = line.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
            const auto m = it.next();
            const std::string screen = m.captured(1).toStdString();
            const double cpu = m.captured(2).toDouble();
            // What plays (a dialogue, a page that moves) is not at rest: reported, not counted in
            // the worst screen.
            if (!m.captured(1).endsWith(QLatin1String("_playing")))
                worst = std::max(worst, cpu);
            figures.add(screen + "_cpu_percent", cpu);
            figures.add(screen + "_rss_mib", m.captured(4).toDouble() / 1024.0);
            // The web engine's processes and memory around the page.
            if (screen == "home" || screen.rfind("browser", 0) == 0) {
                figures.add(screen + "_children", m.captured(3).toDouble());
                figures.add(screen + "_children_pss_mib", m.captured(5).toDouble() / 1024.0);
                figures.add(screen + "_anon_mib", m.captured(6).toDouble() / 1024.0);
                figures.add(screen + "_file_mib", m.captured(7).toDouble() / 1024.0);
            }
        }
        figures.add("worst_screen_cpu_percent", worst);
    }
    figures.report(state);
}
void BM_CpuAtRestOnEveryScreen(benchmark::State &state)
{
    runRestProbe(state, QStringLiteral("screens"));
}
BENCHMARK(BM_CpuAtRestOnEveryScreen)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(5);

// The same for the home and the in-application browser only: what the web engine takes and
// gives back around one page.
void BM_WebPageOpenedAndClosed(benchmark::State &state)
{
    runRestProbe(state, QStringLiteral("browser"));
}
BENCHMARK(BM_WebPageOpenedAndClosed)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(5);

} // namespace
