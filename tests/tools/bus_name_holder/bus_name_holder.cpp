// Holds a name on a bus for a program that does not itself speak to the bus, as a stranger to
// the reminders' hand-over would:
//   bus_name_holder ADDRESS NAME keep PROGRAM [ARGS...]
//     the program runs in this process with the connection (the bus names it as the holder);
//   bus_name_holder ADDRESS NAME hand PROGRAM [ARGS...]
//     a child keeps the connection and this process becomes the program: the bus goes on naming
//     this process's id as the holder's. The child's id is the first line of the output; it ends
//     with this process.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 64;
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("holder"));
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    call << QString::fromLocal8Bit(argv[2]) << uint(4);
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toUInt() != 1)
        return 2;
    const bool keep = qstrcmp(argv[3], "keep") == 0;
    if (keep) {
        // The connection's socket outlives the exec.
        for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            const int fd = entry.toInt();
            struct stat info {};
            if (fd > 2 && ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode))
                ::fcntl(fd, F_SETFD, 0);
        }
    } else {
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0)
            return 3;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        std::printf("%d\n", int(child));
        std::fflush(stdout);
    }
    std::vector<char *> arguments(argv + 4, argv + argc);
    arguments.push_back(nullptr);
    ::execv(argv[4], arguments.data());
    return 4;
}
