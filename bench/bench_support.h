/*
 * Holds what the benchmarks that start the application in fresh processes share: figures and a
 * private X server. Figures collects every value added under a name and reports each name's
 * minimum and median as counters. XServer looks for a free display, starts Xvfb there in a child
 * process and keeps the display once its socket appears. instance() gives one server per process,
 * stopped with it.
 */
#pragma once

// What the benchmarks that start the application in fresh processes share: their figures and
// their own X server.

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tolva::bench {

// Minimum and median of the runs, as counters "<name>_min" and "<name>_median".
struct Figures {
    std::map<std::string, std::vector<double>> values;
    void add(const std::string &name, double v) { values[name].push_back(v); }
    void report(benchmark::State &state) const
    {
        for (const auto &[name, list] : values) {
            std::vector<double> sorted = list;
            std::sort(sorted.begin(), sorted.end());
            if (sorted.empty())
                continue;
            const size_t n = sorted.size();
            // Odd counts take the middle element, even counts the mean of the two middle ones:
            // {4,1,3,2} sorts to 1,2,3,4 and gives (2+3)/2 = 2.5.
            const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            state.counters[name + "_min"] = sorted.front();
            state.counters[name + "_median"] = median;
        }
    }
};

// An X server of the benchmark's own for the runs under X (none when Xvfb is missing).
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // A display whose socket or lock file already exists is skipped as taken; the loop stops
        // at the first display that comes up.
        for (int n = 91; n < 120 && _display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            const QByteArray display = ":" + QByteArray::number(n);
            _pid = ::fork();
            // The child becomes Xvfb through execl; _exit(127) runs only if exec fails and skips
            // the parent's destructors.
            if (_pid == 0) {
                const QByteArray path = xvfb.toLocal8Bit();
                ::execl(path.constData(), "Xvfb", display.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        static_cast<char *>(nullptr));
                ::_exit(127);
            }
            // Waits at most 100 × 50 ms = 5 s for the server's socket.
            for (int wait = 0; wait < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                _display = display;
        }
    }
    ~XServer()
    {
        // Only a forked server is stopped and reaped.
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    static XServer &instance()
    {
        static XServer server;
        return server;
    }
    const QByteArray &display() const { return _display; }

private:
    pid_t _pid = -1;
    QByteArray _display;
};

} // namespace tolva::bench
