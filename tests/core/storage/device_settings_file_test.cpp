#include "core/storage/keychain.h"
#include "support/qt_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tolva;

namespace {

void overwriteKeepingTheTime(const QString &path, const QByteArray &bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// The settings are read from the file once and kept: every later access answers from memory
// (a 64 MiB value, read again at each access, made a start take 19 s). The file is read again
// only when it changed.
TEST(DeviceSettingsFile, IsReadOnceAndAgainOnlyWhenItChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device_settings.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"ui_locale": "fr"})");
    }
    FileKeychain settings(path);
    EXPECT_EQ(test::await(settings.read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
    // Other bytes of the same size and time: the file is not opened again.
    overwriteKeepingTheTime(path, R"({"ui_locale": "de"})");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::await(settings.read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
    // A change that another program made is seen.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"ui_locale": "es", "x": "y"})");
    }
    EXPECT_EQ(test::await(settings.read(QStringLiteral("ui_locale"))), QStringLiteral("es"));
    // What it writes itself is kept as written.
    test::await(settings.write(QStringLiteral("ui_locale"), QStringLiteral("it")));
    EXPECT_EQ(test::await(settings.read(QStringLiteral("ui_locale"))), QStringLiteral("it"));
    EXPECT_EQ(test::await(FileKeychain(path).read(QStringLiteral("ui_locale"))), QStringLiteral("it"));
}
