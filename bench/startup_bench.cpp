// Budgets of the whole application, each measured against a bare Qt Quick window (one
// rectangle) started the same way in the same run:
// - cold start: a fresh process on empty data folders, offscreen with the software scene graph,
//   until its window renders its first frame, and until the first frame after the start-up
//   mounted the application (the course installed from the shipped content);
// - memory: the peak resident size of a process that runs one review session over a seeded
//   course database to its end and goes back home, and its resident size at rest there.
// Frames are told by the scene graph's own timing lines (qt.scenegraph.time.renderloop).

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Launch {
    std::optional<double> firstFrameMs;
    std::optional<double> markFrameMs; // first frame after the line holding the mark
    long peakRssKb = 0;
    int status = -1;
    QByteArray output;
};

// Runs `args[0]` with a fresh home (or `home`) until it renders the frame after `mark` (or its
// first frame without a mark), then ends it; with `toExit` it runs until it ends by itself.
Launch launch(const std::vector<QByteArray> &args, const QByteArray &mark, bool toExit, const QString &home = {})
{
    QTemporaryDir ownHome;
    const QByteArray root = (home.isEmpty() ? ownHome.path() : home).toUtf8();
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        static const char *replaced[] = {"HOME=", "XDG_", "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=", "QT_LOGGING_RULES=",
                                         "DBUS_SESSION_BUS_ADDRESS="};
        bool skip = false;
        for (const char *r : replaced)
            skip = skip || entry.startsWith(r);
        if (!skip)
            env.push_back(entry);
    }
    env.push_back("HOME=" + root);
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_CACHE_HOME=" + root + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + root);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "/no-bus");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("QT_QUICK_BACKEND=software");
    env.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true");
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const QByteArray &e : env)
        envp.push_back(const_cast<char *>(e.constData()));
    envp.push_back(nullptr);

    int pipeFds[2];
    Launch result;
    if (::pipe(pipeFds) != 0)
        return result;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(); };

    bool markSeen = mark.isEmpty();
    QByteArray pending;
    bool ended = false;
    while (!ended && elapsedMs() < 120000) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[8192];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        const double at = elapsedMs();
        result.output.append(buffer, n);
        pending.append(buffer, n);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            const bool frame = line.contains("frame rendered") || line.contains("Frame rendered");
            if (frame && !result.firstFrameMs)
                result.firstFrameMs = at;
            if (frame && markSeen && !result.markFrameMs)
                result.markFrameMs = at;
            if (!markSeen && line.contains(mark))
                markSeen = true;
        }
        if (!toExit && result.markFrameMs)
            break;
    }
    if (!ended)
        ::kill(pid, toExit ? SIGKILL : SIGTERM);
    // Drain, so that the process never blocks on a full pipe while it ends.
    char sink[8192];
    while (::read(pipeFds[0], sink, sizeof sink) > 0) {
    }
    ::close(pipeFds[0]);
    rusage usage{};
    ::wait4(pid, &result.status, 0, &usage);
    result.peakRssKb = usage.ru_maxrss;
    return result;
}

QByteArray binary(const char *name)
{
    return QByteArray(TOLVA_BENCH_BIN_DIR) + '/' + name;
}

// The application against the bare window, alternately, so that both see the same machine.
void BM_ColdStartToFirstFrame(benchmark::State &state)
{
    double bare = 0, first = 0, mounted = 0;
    int runs = 0;
    for (auto _ : state) {
        const Launch b = launch({binary("tolva_bare_window")}, {}, false);
        const Launch a = launch({binary("quendrel")}, "boot: container", false);
        if (!b.firstFrameMs || !a.firstFrameMs || !a.markFrameMs) {
            state.SkipWithError(("no frame: " + (a.markFrameMs ? b.output : a.output).right(2000)).constData());
            return;
        }
        state.SetIterationTime(*a.markFrameMs / 1000.0);
        bare += *b.firstFrameMs;
        first += *a.firstFrameMs;
        mounted += *a.markFrameMs;
        ++runs;
    }
    state.counters["bare_ms"] = bare / runs;
    state.counters["app_first_frame_ms"] = first / runs;
    state.counters["app_mounted_frame_ms"] = mounted / runs;
    state.counters["first_frame_ratio"] = first / bare;
    state.counters["mounted_frame_ratio"] = mounted / bare;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The review session's process over a home that its own first run seeded; the bare window's
// peak for comparison.
void BM_MemoryAfterReviewSession(benchmark::State &state)
{
    QTemporaryDir home;
    const Launch prepared = launch({binary("tolva_review_probe"), "prepare", home.path().toUtf8()}, {}, true, home.path());
    if (prepared.status != 0) {
        state.SkipWithError(("the probe could not seed its course: " + prepared.output.right(2000)).constData());
        return;
    }
    double bare = 0, peak = 0, rest = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run reviews the same seeded course: a copy of the prepared folder.
        QTemporaryDir runHome;
        QDir().mkpath(runHome.path());
        const QByteArray copy = "cp -a '" + home.path().toUtf8() + "/.' '" + runHome.path().toUtf8() + "/'";
        if (std::system(copy.constData()) != 0) {
            state.SkipWithError("could not copy the seeded folder");
            return;
        }
        state.ResumeTiming();
        const Launch b = launch({binary("tolva_bare_window")}, {}, false);
        const Launch r = launch({binary("tolva_review_probe"), "review", runHome.path().toUtf8()}, {}, true, runHome.path());
        const qsizetype at = r.output.indexOf("rest_rss_kb=");
        if (r.status != 0 || at < 0) {
            state.SkipWithError(("the review probe failed: " + r.output.right(3000)).constData());
            return;
        }
        bare += double(b.peakRssKb);
        peak += double(r.peakRssKb);
        rest += r.output.mid(at + 12, r.output.indexOf('\n', at) - at - 12).trimmed().toDouble();
        ++runs;
    }
    state.counters["bare_peak_mib"] = bare / runs / 1024.0;
    state.counters["review_peak_mib"] = peak / runs / 1024.0;
    state.counters["review_rest_mib"] = rest / runs / 1024.0;
    state.counters["peak_ratio"] = peak / bare;
    state.counters["rest_ratio"] = rest / bare;
}
BENCHMARK(BM_MemoryAfterReviewSession)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
