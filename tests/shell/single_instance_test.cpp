#include "core/clock.h"
#include "handoff/instance_channel.h"
#include "shell/single_instance.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;

namespace {

constexpr uid_t kOtherUser = 65534;

// A process of another user listening on `path`: it reports on `report` whether anything was
// written on its first connection, then takes one more connection and ends.
pid_t otherUsersListener(const QString &path, int report)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Child: system calls only.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::chmod(name.constData(), 0777) != 0 ||
        ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0 || ::listen(fd, 4) != 0)
        ::_exit(2);
    if (::write(report, "L", 1) != 1)
        ::_exit(3);
    for (int i = 0; i < 2; ++i) {
        char got = '0';
        const int client = ::accept(fd, nullptr, nullptr);
        char byte;
        if (client >= 0 && ::read(client, &byte, 1) == 1)
            got = '1';
        if (i == 0 && ::write(report, &got, 1) != 1)
            ::_exit(3);
        if (client >= 0)
            ::close(client);
    }
    ::_exit(0);
}

} // namespace

TEST(SingleInstance, AnIdleConnectionIsClosedAfterItsLimit)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance.sock"));
    {
        SingleInstance instance;
        ASSERT_TRUE(instance.listen(path));
        QSignalSpy received(&instance, &SingleInstance::argumentsReceived);
        QLocalSocket idle;
        idle.connectToServer(path);
        ASSERT_TRUE(idle.waitForConnected(2000));
        idle.write("[\"quendrel://");
        idle.flush();
        ASSERT_TRUE(test::processUntil([&] { return timers->pending() > 0; }));
        timers->advance(SingleInstance::kIdleLimitMs - 1);
        test::processEvents();
        EXPECT_EQ(idle.state(), QLocalSocket::ConnectedState);
        timers->advance(1);
        EXPECT_TRUE(test::processUntil([&] { return idle.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(received.count(), 0);

        // A sender that finishes in time is heard.
        EXPECT_TRUE(handoff::sendToRunningInstance({QStringLiteral("quendrel://x")}, path, 2000));
        EXPECT_TRUE(test::processUntil([&] { return received.count() == 1; }));
    }
    Timers::setInstance(nullptr);
}

// Another local user must neither receive the arguments nor stop the application from starting.
TEST(SingleInstance, AnotherUsersSocketGetsNothingAndIsTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run a process as another user";
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString path = dir.filePath(QStringLiteral("instance.sock"));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = otherUsersListener(path, report[1]);
    ASSERT_GT(child, 0);
    char state = 0;
    ASSERT_EQ(::read(report[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');

    EXPECT_FALSE(handoff::sendToRunningInstance({QStringLiteral("quendrel://secret")}, path, 1000));
    ASSERT_EQ(::read(report[0], &state, 1), 1);
    EXPECT_EQ(state, '0') << "nothing was written to the other user's process";

    // The other user's process still answers there: its socket is not an instance of ours.
    SingleInstance instance;
    EXPECT_TRUE(instance.listen(path)) << "the other user's socket does not stop the start";
    test::processEvents();
    ::kill(child, SIGKILL); // done with it, whether or not it saw the second connection
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ::close(report[1]);
    EXPECT_TRUE(handoff::sendToRunningInstance({QStringLiteral("quendrel://x")}, path, 1000)) << "our own instance is reached";
}

// A runtime folder that Qt refuses (another owner), and Qt's own fallback in the temporary
// folder taken first by another user: the socket must not go to the shared temporary folder
// under a name that others can guess, but to a private folder of the user's cache.
TEST(SingleInstance, ARefusedRuntimeFolderLeavesNoSocketInTheSharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs folders of another user";
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("runtime"));
    const QString takenFallback = QDir::tempPath() + QStringLiteral("/runtime-root");
    for (const QString &folder : {foreign, takenFallback}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
    }
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", foreign.toUtf8());
    const QString path = handoff::instanceSocketPath();
    qputenv("XDG_RUNTIME_DIR", saved);
    QDir(takenFallback).removeRecursively();

    // (The tests' own cache folder lies inside their temporary folder.)
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir::tempPath()) << path.toStdString();
    EXPECT_FALSE(path.startsWith(takenFallback)) << path.toStdString();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_TRUE(path.startsWith(cache + QLatin1Char('/'))) << path.toStdString();
    const QFileInfo folder(QFileInfo(path).absolutePath());
    EXPECT_EQ(folder.ownerId(), ::geteuid());
    EXPECT_EQ(int(folder.permissions() & 0x7077), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
