#include "shell/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tolva {

namespace {

int g_signalFd[2] = {-1, -1};
volatile sig_atomic_t g_terminating = 0;

// How long the orderly shutdown after SIGTERM or SIGINT may take before the process ends
// without it; the database files are safe either way (every commit is synced).
constexpr unsigned kShutdownGraceSeconds = 5;

void onShutdownOverdue(int)
{
    static const char message[] = "quendrel: the shutdown did not finish in time; ending now\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + SIGTERM);
}

void onTerminationSignal(int)
{
    // A second signal, or an event loop that does not get to the first one: end regardless,
    // on the kernel's timer (a clock set or faked in the process cannot move it).
    if (g_terminating)
        onShutdownOverdue(0);
    g_terminating = 1;
    ::alarm(kShutdownGraceSeconds);
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] auto n = ::read(g_signalFd[1], &byte, 1);
        app.quit();
    });
    struct sigaction overdue = {};
    overdue.sa_handler = onShutdownOverdue;
    sigemptyset(&overdue.sa_mask);
    sigaction(SIGALRM, &overdue, nullptr);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace tolva
