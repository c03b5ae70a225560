// Budgets of the whole application, each measured against a bare Qt Quick window (one
// rectangle) started the same way in the same run, each figure from a fresh process, as the
// minimum and the median of the runs; offscreen and, when Xvfb is installed, under an X server
// of its own, both with the software scene graph:
// - start: the first frame, and the moment the start settled (the first frame of the screen it
//   shows, or the end of the last frame over 20 ms when that came later), of the application's
//   first start on empty folders, and of its second start to the home over a seeded course;
// - memory and processor at rest on the home of the second start, against the bare window at
//   rest (resident size read from /proc of the process itself, never ru_maxrss, which counts
//   the forking benchmark);
// - memory: what one review session of 30 cards leaves on top of the home at rest.
// The budgets are ratios to the bare window of the same run (first start: first frame 2, settled 4;
// second start: first frame 1.5, home settled 2, resident size at rest 1.5), reported beside the
// figures with whether the median keeps them.
// Frames are told by the scene graph's own timing lines (qt.scenegraph.time.renderloop), screens
// by the application's own lines (tolva.screens: "mounted", "HomeScreen shown"). The bare window
// and the application are started in turn, each first every other run.

#include "bench_support.h"
#include "probes/resident_kb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using tolva::bench::Figures;
using tolva::bench::XServer;

// Where a process draws: offscreen, or on an X server (DISPLAY).
struct Platform {
    QByteArray qpa = "offscreen";
    QByteArray display;
};

struct Launch {
    std::optional<double> firstFrameMs;
    std::optional<double> markFrameMs; // first frame after the line holding the mark
    std::optional<double> markMs;      // the line holding the mark
    // The first frame after the mark (the first frame without one), or the end of the last
    // frame over 20 ms when that came later, once no frame came for the quiet time; none when
    // the process never went quiet.
    std::optional<double> settledMs;
    long restRssKb = 0; // VmRSS of the process when it was ended
    std::optional<double> restCpuPercent; // one core's share over `restMs` at rest
    int status = -1;
    QByteArray output;
};

struct LaunchOptions {
    QByteArray mark;      // the frame after this line; empty: the first frame
    bool toExit = false;  // run until it ends by itself
    QString home;         // empty: a fresh one
    double quietMs = 0;   // after the mark's frame, wait until no frame came for this long
    // Once quiet: three seconds more, then the processor's share over this long, then the
    // resident size.
    double restMs = 0;
    Platform platform;
    std::vector<QByteArray> env; // "NAME=value" set in the environment (replacing the benchmark's own)
};

// Processor time of a process's threads so far, in seconds, from the scheduler's nanosecond
// counts (/proc/<pid>/task/*/schedstat), not the 10 ms ticks of /proc/<pid>/stat.
double cpuSecondsOf(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return -1;
    qint64 ns = 0;
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toLongLong();
    }
    return double(ns) / 1e9;
}

// Runs `bare` and `app` one after the other, the bare window first in even runs: neither
// always meets the machine just after the other's start.
template <class Bare, class App>
void inTurn(int run, Bare bare, App app)
{
    if (run % 2 == 0) {
        bare();
        app();
    } else {
        app();
        bare();
    }
}

QByteArray binary(const char *name);

// Runs `args[0]` with a fresh home (or `home`) until it renders the frame after `mark` (or its
// first frame without a mark), then ends it; with `toExit` it runs until it ends by itself.
Launch launch(const std::vector<QByteArray> &args, const LaunchOptions &options)
{
    const QByteArray &mark = options.mark;
    const bool toExit = options.toExit;
    const QString &home = options.home;
    QTemporaryDir ownHome;
    const QByteArray root = (home.isEmpty() ? ownHome.path() : home).toUtf8();
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        static const char *replaced[] = {"HOME=", "XDG_", "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=", "QT_LOGGING_RULES=",
                                         "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY="};
        bool skip = false;
        for (const char *r : replaced)
            skip = skip || entry.startsWith(r);
        for (const QByteArray &e : options.env)
            skip = skip || entry.startsWith(e.left(e.indexOf('=') + 1));
        if (!skip)
            env.push_back(entry);
    }
    env.push_back("HOME=" + root);
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_CACHE_HOME=" + root + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + root);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "/no-bus");
    env.push_back("QT_QPA_PLATFORM=" + options.platform.qpa);
    if (!options.platform.display.isEmpty())
        env.push_back("DISPLAY=" + options.platform.display);
    env.push_back("QT_QUICK_BACKEND=software");
    env.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true;tolva.screens.info=true");
    env.insert(env.end(), options.env.begin(), options.env.end());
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
    std::optional<double> lastFrameMs;
    std::optional<double> lastSlowFrameMs;
    static const QRegularExpression frameTime(QStringLiteral(" in (\\d+) ?ms"));
    auto quiet = [&] {
        return options.quietMs > 0 && result.markFrameMs && lastFrameMs && elapsedMs() - *lastFrameMs >= options.quietMs;
    };
    while (!ended && elapsedMs() < 120000) {
        if (!toExit && quiet())
            break;
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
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
            if (frame) {
                lastFrameMs = at;
                const auto m = frameTime.match(QString::fromLatin1(line));
                if (m.hasMatch() && m.captured(1).toInt() > 20)
                    lastSlowFrameMs = at;
            }
            if (!markSeen && line.contains(mark)) {
                markSeen = true;
                result.markMs = at;
            }
        }
        if (!toExit && options.quietMs <= 0 && result.markFrameMs)
            break;
    }
    if ((toExit ? ended : quiet()) && result.firstFrameMs)
        result.settledMs = std::max(result.markFrameMs.value_or(*result.firstFrameMs), lastSlowFrameMs.value_or(0));
    if (!toExit && options.restMs > 0 && result.settledMs) {
        // Reads what the process writes meanwhile, so that it never blocks on a full pipe.
        auto restFor = [&](double ms) {
            const double until = elapsedMs() + ms;
            while (!ended && elapsedMs() < until) {
                pollfd p{pipeFds[0], POLLIN, 0};
                if (::poll(&p, 1, int(std::max(1.0, until - elapsedMs()))) <= 0)
                    continue;
                char buffer[8192];
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n <= 0)
                    ended = true;
                else
                    result.output.append(buffer, n);
            }
        };
        restFor(3000);
        const double cpuBefore = cpuSecondsOf(pid), restStart = elapsedMs();
        restFor(options.restMs);
        if (!ended && cpuBefore >= 0)
            result.restCpuPercent = (cpuSecondsOf(pid) - cpuBefore) / ((elapsedMs() - restStart) / 1000.0) * 100.0;
    }
    if (!ended) {
        result.restRssKb = tolva::bench::statusKb("VmRSS:", pid);
        ::kill(pid, toExit ? SIGKILL : SIGTERM);
    }
    // Drain, so that the process never blocks on a full pipe while it ends.
    char sink[8192];
    while (::read(pipeFds[0], sink, sizeof sink) > 0) {
    }
    ::close(pipeFds[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

// A budget, stated as a ratio to the bare window of the same run: the bound beside the ratio's
// figures ("<ratio>_budget"), and whether the median keeps it ("<ratio>_met", 1 or 0).
void reportBudget(benchmark::State &state, const Figures &f, const std::string &ratio, double bound)
{
    const auto found = f.values.find(ratio);
    if (found == f.values.end() || found->second.empty())
        return;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    state.counters[ratio + "_budget"] = bound;
    state.counters[ratio + "_met"] = median <= bound ? 1 : 0;
}

// Arg 0: offscreen; arg 1: under Xvfb. False (and the benchmark skipped) when there is no X server.
bool platformOf(benchmark::State &state, Platform &platform)
{
    if (state.range(0) == 0) {
        state.SetLabel("offscreen");
        return true;
    }
    state.SetLabel("Xvfb");
    platform.qpa = "xcb";
    platform.display = XServer::instance().display();
    if (platform.display.isEmpty()) {
        state.SkipWithError("Xvfb is not installed");
        return false;
    }
    return true;
}

// The bare window to its first frame and at rest.
Launch launchBare(const Platform &platform)
{
    LaunchOptions o;
    o.quietMs = 1000;
    o.platform = platform;
    return launch({binary("tolva_bare_window")}, o);
}

QByteArray binary(const char *name)
{
    return QByteArray(TOLVA_BENCH_BIN_DIR) + '/' + name;
}

// The application's first start on empty folders against the bare window, in turn: the first
// frame, the first frame of the mounted screen (the first start shows the consent screen, not
// the home) and the settled start.
void BM_ColdStartToFirstFrame(benchmark::State &state)
{
    Platform platform;
    if (!platformOf(state, platform))
        return;
    Figures f;
    int run = 0;
    for (auto _ : state) {
        Launch a, b;
        inTurn(
            run++, [&] { b = launchBare(platform); },
            [&] {
                LaunchOptions o;
                o.mark = "tolva.screens: mounted";
                o.quietMs = 1000;
                o.platform = platform;
                a = launch({binary("quendrel")}, o);
            });
        if (!b.firstFrameMs || !a.firstFrameMs || !a.markFrameMs || !a.settledMs) {
            state.SkipWithError(("no frame: " + (a.markFrameMs ? b.output : a.output).right(2000)).constData());
            return;
        }
        state.SetIterationTime(*a.settledMs / 1000.0);
        f.add("bare_ms", *b.firstFrameMs);
        f.add("app_first_frame_ms", *a.firstFrameMs);
        f.add("app_mounted_frame_ms", *a.markFrameMs);
        f.add("app_settled_ms", *a.settledMs);
        f.add("first_frame_ratio", *a.firstFrameMs / *b.firstFrameMs);
        f.add("settled_ratio", *a.settledMs / *b.firstFrameMs);
    }
    f.report(state);
    reportBudget(state, f, "first_frame_ratio", 2);
    reportBudget(state, f, "settled_ratio", 4);
}
BENCHMARK(BM_ColdStartToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A home seeded by the probe's first run (the shipped course, 30 learnt cards due): for the
// probe, on the harness's date; for the application itself, on today's, with the device's
// settings in the application's own file.
struct SeededHome {
    QTemporaryDir dir;
    bool ok = false;
    QByteArray output;
    explicit SeededHome(const char *mode)
    {
        LaunchOptions o;
        o.toExit = true;
        o.home = dir.path();
        const Launch prepared = launch({binary("tolva_review_probe"), mode, dir.path().toUtf8()}, o);
        ok = prepared.status == 0;
        output = prepared.output;
    }
    static SeededHome &instance()
    {
        static SeededHome home("prepare");
        return home;
    }
    static SeededHome &forApplication()
    {
        static SeededHome home("prepare-app");
        return home;
    }
    // A returning learner whose course holds `cards` generated cards and a year of statistics.
    static SeededHome &ofCourseSize(int cards)
    {
        static std::map<int, std::unique_ptr<SeededHome>> homes;
        auto &home = homes[cards];
        if (!home)
            home = std::make_unique<SeededHome>(("prepare-app:" + std::to_string(cards)).c_str());
        return *home;
    }
    // A copy for one run: each run starts from the same folder.
    bool copyTo(const QString &target) const
    {
        const QByteArray copy = "cp -a '" + dir.path().toUtf8() + "/.' '" + target.toUtf8() + "/'";
        return std::system(copy.constData()) == 0;
    }
    // The harness's data folder as the application's (XDG_DATA_HOME of `launch`).
    bool copyDataTo(const QString &target) const
    {
        const QByteArray copy = "mkdir -p '" + target.toUtf8() + "/data' && cp -a '" + dir.path().toUtf8() + "/data-first/.' '" +
                                target.toUtf8() + "/data/'";
        return std::system(copy.constData()) == 0;
    }
};

// Starts `program` with `args` in a child process whose standard output goes to `out` (or
// nowhere when -1) and whose errors go nowhere; `env` ("NAME=value") is added to its environment.
pid_t spawn(const QByteArray &program, const std::vector<QByteArray> &args, int out = -1, std::vector<QByteArray> env = {})
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (QByteArray &e : env)
            ::putenv(e.data());
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char *> argv{const_cast<char *>(program.constData())};
        for (const QByteArray &a : args)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        ::execvp(program.constData(), argv.data());
        ::_exit(127);
    }
    return pid;
}

void endChild(pid_t pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

// The trial services in a process of their own (as a learner's application talks to services
// elsewhere), on a free port, for the runs of the application itself.
class TrialServices {
public:
    TrialServices()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        _pid = spawn(binary("tolva_dev_services"), {"--port", "0", "--data", _data.path().toUtf8()}, fds[1]);
        ::close(fds[1]);
        _out = fds[0];
        // "Trial services at <address> (…"
        QByteArray line;
        pollfd p{_out, POLLIN, 0};
        while (!line.contains('\n') && ::poll(&p, 1, 30000) > 0) {
            char c;
            if (::read(_out, &c, 1) != 1)
                break;
            line.append(c);
        }
        const QByteArray prefix = "Trial services at ";
        if (line.startsWith(prefix))
            _address = line.mid(prefix.size(), line.indexOf(' ', prefix.size()) - prefix.size());
    }
    ~TrialServices()
    {
        endChild(_pid);
        if (_out >= 0)
            ::close(_out);
    }
    static TrialServices &instance()
    {
        static TrialServices services;
        return services;
    }
    const QByteArray &address() const { return _address; }

private:
    QTemporaryDir _data;
    pid_t _pid = -1;
    int _out = -1; // kept open: the program's later lines must not end it
    QByteArray _address;
};

// A sound server of the benchmark's own (PulseAudio with a silent output), when it is installed:
// a learner's desktop has one, and without it the media backend tries every other output for
// each sound and keeps their libraries.
class SoundServer {
public:
    SoundServer()
    {
        const QByteArray program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).toUtf8();
        if (program.isEmpty())
            return;
        const QByteArray socket = _dir.path().toUtf8() + "/native";
        _pid = spawn(program, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L", "module-null-sink sink_name=silent",
                               "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                     -1, {"HOME=" + _dir.path().toUtf8(), "XDG_CONFIG_HOME=" + _dir.path().toUtf8(), "XDG_RUNTIME_DIR=" + _dir.path().toUtf8()});
        for (int i = 0; i < 100 && !QFile::exists(QString::fromUtf8(socket)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (QFile::exists(QString::fromUtf8(socket)))
            _address = "unix:" + socket;
    }
    ~SoundServer() { endChild(_pid); }
    static SoundServer &instance()
    {
        static SoundServer server;
        return server;
    }
    // For PULSE_SERVER; empty without a server.
    const QByteArray &address() const { return _address; }

private:
    QTemporaryDir _dir;
    pid_t _pid = -1;
    QByteArray _address;
};

double valueAfter(const QByteArray &output, const char *key)
{
    const qsizetype at = output.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype from = at + qsizetype(std::strlen(key));
    return output.mid(from, output.indexOf('\n', from) - from).trimmed().toDouble();
}

// The application itself (`quendrel`, nothing else in its process) on its second start to the
// home over the seeded course, its services in another process, against the bare window: the
// first frame, the home shown with its data and the start settled; with `rest`, then three
// seconds more, the processor's share over ten seconds and the resident size, against the bare
// window at rest.
void secondStartToHome(benchmark::State &state, bool rest)
{
    Platform platform;
    if (!platformOf(state, platform))
        return;
    const SeededHome &seeded = SeededHome::forApplication();
    if (!seeded.ok) {
        state.SkipWithError(("the probe could not seed its course: " + seeded.output.right(2000)).constData());
        return;
    }
    const QByteArray &services = TrialServices::instance().address();
    if (services.isEmpty()) {
        state.SkipWithError("the trial services did not start");
        return;
    }
    Figures f;
    int run = 0;
    for (auto _ : state) {
        QTemporaryDir runHome;
        if (!seeded.copyDataTo(runHome.path())) {
            state.SkipWithError("could not copy the seeded folder");
            return;
        }
        Launch a, b;
        inTurn(
            run++, [&] { b = launchBare(platform); },
            [&] {
                LaunchOptions o;
                o.mark = "tolva.screens: HomeScreen shown";
                o.quietMs = 1000;
                o.restMs = rest ? 10000 : 0;
                o.home = runHome.path();
                o.platform = platform;
                o.env = {"LANG=fr_FR.UTF-8", "TZ=Europe/Paris"};
                a = launch({binary("quendrel"), "--services", services}, o);
            });
        if (!a.firstFrameMs || !a.markMs || !a.settledMs || !b.firstFrameMs || (rest && (!a.restCpuPercent || a.restRssKb <= 0 || b.restRssKb <= 0))) {
            state.SkipWithError(("the application did not show its home: " + a.output.right(3000)).constData());
            return;
        }
        state.SetIterationTime(*a.settledMs / 1000.0);
        f.add("bare_first_frame_ms", *b.firstFrameMs);
        f.add("first_frame_ms", *a.firstFrameMs);
        f.add("home_shown_ms", *a.markMs);
        f.add("home_settled_ms", *a.settledMs);
        f.add("first_frame_ratio", *a.firstFrameMs / *b.firstFrameMs);
        f.add("home_settled_ratio", *a.settledMs / *b.firstFrameMs);
        if (rest) {
            f.add("bare_rest_mib", double(b.restRssKb) / 1024.0);
            f.add("home_rest_mib", double(a.restRssKb) / 1024.0);
            f.add("home_rest_ratio", double(a.restRssKb) / double(b.restRssKb));
            f.add("home_rest_cpu_percent", *a.restCpuPercent);
        }
    }
    f.report(state);
    reportBudget(state, f, "first_frame_ratio", 1.5);
    reportBudget(state, f, "home_settled_ratio", 2);
    if (rest)
        reportBudget(state, f, "home_rest_ratio", 1.5);
}

void BM_SecondStartToHome(benchmark::State &state)
{
    secondStartToHome(state, false);
}
BENCHMARK(BM_SecondStartToHome)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplicationAtRestOnHome(benchmark::State &state)
{
    secondStartToHome(state, true);
}
BENCHMARK(BM_ApplicationAtRestOnHome)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What one review session of 30 cards leaves on top of the home at rest, and the process's
// own high mark; the bare window at rest for comparison. Arg 0: the cards' recordings on the
// sound host, cached by the start's prefetch (a learner's session); 1: the sound host out of
// reach (each card tries the remote sound, then speaks its text).
void BM_MemoryAfterReviewSession(benchmark::State &state)
{
    const bool unreachable = state.range(0) == 1;
    const QByteArray &soundServer = SoundServer::instance().address();
    state.SetLabel(std::string(unreachable ? "sound host unreachable" : "recordings cached") +
                   (soundServer.isEmpty() ? ", no sound server (pulseaudio not installed)" : ", sound server"));
    const SeededHome &seeded = SeededHome::instance();
    if (!seeded.ok) {
        state.SkipWithError(("the probe could not seed its course: " + seeded.output.right(2000)).constData());
        return;
    }
    Figures f;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir runHome;
        if (!seeded.copyTo(runHome.path())) {
            state.SkipWithError("could not copy the seeded folder");
            return;
        }
        state.ResumeTiming();
        Launch r, b;
        inTurn(
            run++, [&] { b = launchBare(Platform{}); },
            [&] {
                LaunchOptions o;
                o.toExit = true;
                o.home = runHome.path();
                if (!soundServer.isEmpty())
                    o.env = {"PULSE_SERVER=" + soundServer};
                r = launch({binary("tolva_review_probe"), unreachable ? "review-unreachable" : "review", runHome.path().toUtf8()}, o);
            });
        const double before = valueAfter(r.output, "home_rss_kb="), after = valueAfter(r.output, "rest_rss_kb="),
                     peak = valueAfter(r.output, "peak_rss_kb=");
        if (r.status != 0 || before <= 0 || after <= 0 || b.restRssKb <= 0) {
            state.SkipWithError(("the review probe failed: " + r.output.right(3000)).constData());
            return;
        }
        f.add("bare_rest_mib", double(b.restRssKb) / 1024.0);
        f.add("home_before_mib", before / 1024.0);
        f.add("home_after_mib", after / 1024.0);
        f.add("session_added_mib", (after - before) / 1024.0);
        f.add("peak_mib", peak / 1024.0);
    }
    f.report(state);
}
BENCHMARK(BM_MemoryAfterReviewSession)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A returning learner's second start to the home over a course of 1,000 and of 100,000 cards (a
// third learnt, a year of statistics), each against the other in the same run: the start must
// not grow with the course (settled frame at 100k within 1.2 times that at 1k), nor the memory
// at rest (within 1.25 times). The three programs (the bare window and the two courses) start
// in turn, each run beginning with another one; each course from a fresh copy of its folder.
void BM_ReturningLearnerByCourseSize(benchmark::State &state)
{
    Platform platform;
    if (!platformOf(state, platform))
        return;
    const SeededHome &small = SeededHome::ofCourseSize(1000);
    const SeededHome &large = SeededHome::ofCourseSize(100000);
    if (!small.ok || !large.ok) {
        state.SkipWithError(("the probe could not seed its course: " + (small.ok ? large : small).output.right(2000)).constData());
        return;
    }
    const QByteArray &services = TrialServices::instance().address();
    if (services.isEmpty()) {
        state.SkipWithError("the trial services did not start");
        return;
    }
    Figures f;
    int run = 0;
    for (auto _ : state) {
        Launch bare;
        Launch app[2];
        std::string failed;
        auto start = [&](int which) {
            if (which == 2) {
                bare = launchBare(platform);
                return;
            }
            QTemporaryDir runHome;
            if (!(which == 0 ? small : large).copyDataTo(runHome.path())) {
                failed = "could not copy the seeded folder";
                return;
            }
            LaunchOptions o;
            o.mark = "tolva.screens: HomeScreen shown";
            o.quietMs = 1000;
            o.restMs = 2000;
            o.home = runHome.path();
            o.platform = platform;
            o.env = {"LANG=fr_FR.UTF-8", "TZ=Europe/Paris"};
            app[which] = launch({binary("quendrel"), "--services", services}, o);
        };
        for (int i = 0; i < 3; ++i)
            start((run + i) % 3);
        ++run;
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            return;
        }
        for (const Launch &a : app) {
            if (!a.settledMs || !a.markMs || a.restRssKb <= 0 || !bare.firstFrameMs || bare.restRssKb <= 0) {
                state.SkipWithError(("the application did not show its home: " + a.output.right(3000)).constData());
                return;
            }
        }
        state.SetIterationTime(*app[1].settledMs / 1000.0);
        f.add("bare_first_frame_ms", *bare.firstFrameMs);
        f.add("settled_1k_ms", *app[0].settledMs);
        f.add("settled_100k_ms", *app[1].settledMs);
        f.add("settled_100k_to_1k_ratio", *app[1].settledMs / *app[0].settledMs);
        f.add("settled_1k_to_bare_ratio", *app[0].settledMs / *bare.firstFrameMs);
        f.add("settled_100k_to_bare_ratio", *app[1].settledMs / *bare.firstFrameMs);
        f.add("rest_1k_mib", double(app[0].restRssKb) / 1024.0);
        f.add("rest_100k_mib", double(app[1].restRssKb) / 1024.0);
        f.add("rest_100k_to_1k_ratio", double(app[1].restRssKb) / double(app[0].restRssKb));
        f.add("rest_1k_to_bare_ratio", double(app[0].restRssKb) / double(bare.restRssKb));
    }
    f.report(state);
    reportBudget(state, f, "settled_100k_to_1k_ratio", 1.2);
    reportBudget(state, f, "rest_100k_to_1k_ratio", 1.25);
}
BENCHMARK(BM_ReturningLearnerByCourseSize)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The items the home makes, beside those it shows (visible, of some size, inside the window),
// for the whole window and for the home's screen, at 390x844 and at 1100x700: what the home
// makes and does not show costs its start and its memory.
void BM_HomeItemsMadeAndShown(benchmark::State &state)
{
    const SeededHome &seeded = SeededHome::instance();
    if (!seeded.ok) {
        state.SkipWithError(("the probe could not seed its course: " + seeded.output.right(2000)).constData());
        return;
    }
    for (auto _ : state) {
        QTemporaryDir runHome;
        if (!seeded.copyTo(runHome.path())) {
            state.SkipWithError("could not copy the seeded folder");
            return;
        }
        LaunchOptions o;
        o.toExit = true;
        o.home = runHome.path();
        const Launch r = launch({binary("tolva_review_probe"), "items", runHome.path().toUtf8()}, o);
        for (const char *size : {"narrow", "wide"}) {
            for (const char *part : {"window", "home"}) {
                for (const char *what : {"items", "items_shown"}) {
                    const std::string key = std::string(size) + "_" + part + "_" + what;
                    const double n = valueAfter(r.output, (key + "=").c_str());
                    if (r.status != 0 || n < 0) {
                        state.SkipWithError(("the items probe failed: " + r.output.right(3000)).constData());
                        return;
                    }
                    state.counters[key] = n;
                }
            }
        }
    }
}
BENCHMARK(BM_HomeItemsMadeAndShown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
