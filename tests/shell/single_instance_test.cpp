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

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;

namespace {

constexpr uid_t kOtherUser = 65534;

// A process of another user listening on `path`: it reports on `report` whether anything was
// written to it, then ends.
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
    char got = '0';
    if (::write(report, "L", 1) != 1)
        ::_exit(3);
    const int client = ::accept(fd, nullptr, nullptr);
    char byte;
    if (client >= 0 && ::read(client, &byte, 1) == 1)
        got = '1';
    if (::write(report, &got, 1) != 1)
        ::_exit(3);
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
        EXPECT_TRUE(test::processUntil([&] { return idle.state() == QLocalSocket::UnconnectedState; }, 2000));
        EXPECT_EQ(received.count(), 0);

        // A sender that finishes in time is heard.
        EXPECT_TRUE(handoff::sendToRunningInstance({QStringLiteral("quendrel://x")}, path, 2000));
        EXPECT_TRUE(test::processUntil([&] { return received.count() == 1; }, 2000));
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
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ::close(report[1]);

    SingleInstance instance;
    EXPECT_TRUE(instance.listen(path)) << "the other user's socket file does not stop the start";
}

// A runtime folder that Qt refuses (another owner) must not send the socket to the shared
// temporary folder, where another user could take its name first.
TEST(SingleInstance, ARefusedRuntimeFolderLeavesNoSocketInTheSharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a folder of another user";
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), kOtherUser, kOtherUser), 0);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", foreign.toUtf8());
    const QString path = handoff::instanceSocketPath();
    qputenv("XDG_RUNTIME_DIR", saved);

    EXPECT_FALSE(path.startsWith(foreign));
    EXPECT_FALSE(path.startsWith(QDir::tempPath() + QLatin1Char('/'))) << path.toStdString();
    if (!path.isEmpty()) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        EXPECT_EQ(folder.ownerId(), ::geteuid());
        EXPECT_EQ(int(folder.permissions() & 0x7077), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}
