#include "core/storage/app_directories.h"
#include "handoff/private_files.h"
#include "support/file_modes.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using test::modeOf;

namespace {

void writeFile(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

} // namespace

// Every level a helper makes is 0700, whatever the process's mask; levels that were there keep
// their mode (the user's own ~/.local/share, a shared folder).
TEST(PrivateFiles, EveryFolderLevelThatIsMadeIsTheUsersAlone)
{
    const test::ScopedUmask usual;
    QTemporaryDir home;
    const QString existing = home.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);
    struct Case {
        const char *name;
        std::function<bool(const QString &)> make;
    };
    const Case cases[] = {
        {"makeFolders", [](const QString &path) { return private_files::makeFolders(path); }},
        {"the application's private folder", [](const QString &path) { return dirs::makePrivateFolder(path); }},
        {"a file's folder", [](const QString &path) { return private_files::replaceFile(path + QStringLiteral("/file.json"), "{}"); }},
    };
    for (const Case &c : cases) {
        const QString top = existing + QLatin1Char('/') + QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString deepest = top + QStringLiteral("/b/c");
        ASSERT_TRUE(c.make(deepest)) << c.name;
        for (const QString &level : {top, top + QStringLiteral("/b"), deepest})
            EXPECT_EQ(modeOf(level), 0700) << c.name << ": " << qPrintable(level);
        EXPECT_EQ(modeOf(existing), 0755) << c.name << ": a folder that was there keeps its mode";
    }
    const QString file = home.filePath(QStringLiteral("plain"));
    writeFile(file, "x", 0600);
    QString reason;
    EXPECT_FALSE(private_files::makeFolders(file + QStringLiteral("/below"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

// What a private write or narrowing leaves: new files 0600; a file or folder found wider loses
// the group's and others' bits only, so what its owner took away stays away (a database made
// read-only is not made writable again); a link is never followed.
TEST(PrivateFiles, NarrowingTakesOnlyTheGroupsAndOthersBits)
{
    const test::ScopedUmask usual;
    QTemporaryDir dir;
    struct Case {
        const char *name;
        int before; // -1: no file before
        int after;
    };
    const Case writes[] = {
        {"a new file", -1, 0600},
        {"a file left readable by others", 0644, 0600},
        {"a file open to all", 0666, 0600},
        {"a file its owner made read-only", 0444, 0400},
    };
    for (const Case &c : writes) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (c.before >= 0)
            writeFile(path, "old", c.before);
        // The file is replaced by a new one, so a read-only file is replaced too and stays so.
        ASSERT_TRUE(private_files::replaceFile(path, "new")) << c.name;
        EXPECT_EQ(modeOf(path), c.after) << c.name;
    }

    const Case narrowed[] = {
        {"a folder left open", 040755, 040700},
        {"a folder its owner made read-only", 040555, 040500},
        {"a file readable by others", 0644, 0600},
        {"a read-only file", 0444, 0400},
        {"a file already the owner's", 0600, 0600},
    };
    for (const Case &c : narrowed) {
        const QString path = dir.filePath(QStringLiteral("n_") + QString::fromUtf8(c.name));
        if (c.before & 040000) {
            ASSERT_TRUE(QDir().mkdir(path));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.before & 07777)), 0);
        } else {
            writeFile(path, "x", c.before);
        }
        private_files::narrowToOwner(path);
        EXPECT_EQ(modeOf(path), c.after & 07777) << c.name;
        dirs::makeFilePrivate(path);
        EXPECT_EQ(modeOf(path), c.after & 07777) << c.name << " (makeFilePrivate)";
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }

    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "x", 0644);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    private_files::narrowToOwner(link);
    dirs::makeFilePrivate(link);
    EXPECT_EQ(modeOf(target), 0644) << "a link leads nowhere";
}

// A file that another program may have replaced is read only when it is a regular file of
// reasonable size, never through a link, and never waits on a pipe.
TEST(PrivateFiles, ARegularFileIsReadWithinItsLimitAndNeverThroughALink)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeFile(plain, "[1,2]", 0600);
    const QString big = dir.filePath(QStringLiteral("big"));
    writeFile(big, QByteArray(1001, ' '), 0600);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(plain, link));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char *name;
        QString path;
        std::optional<QByteArray> bytes;
        bool refused;
    };
    const Case cases[] = {
        {"a regular file", plain, QByteArray("[1,2]"), false},
        {"no file", dir.filePath(QStringLiteral("none")), std::nullopt, false},
        {"a file larger than the limit", big, std::nullopt, true},
        {"a symbolic link", link, std::nullopt, true},
        {"a pipe", pipe, std::nullopt, true},
        {"a folder", dir.path(), std::nullopt, true},
    };
    for (const Case &c : cases) {
        QString refusal;
        EXPECT_EQ(private_files::readRegularFile(c.path, 1000, &refusal), c.bytes) << c.name;
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.name << ": " << qPrintable(refusal);
    }
}

// A replacement is whole or nothing, and replaces what stands at the path (a link as a link);
// an append goes only to a regular file; a damaged file set aside never replaces another.
TEST(PrivateFiles, ReplacingAppendingAndSettingAsideNeverGoThroughALinkOrAPipe)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeFile(outside, "outside", 0644);
    struct Case {
        const char *name;
        std::function<void(const QString &)> plant;
        bool replaced;
        bool appended;
    };
    const Case cases[] = {
        {"nothing", [](const QString &) {}, true, true},
        {"a regular file", [](const QString &path) { writeFile(path, "old\n", 0600); }, true, true},
        {"a link", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }, true, false},
        {"a dangling link", [&](const QString &path) { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("none")), path)); }, true, false},
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, true, false},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString replaced = dir.filePath(QStringLiteral("r%1").arg(n));
        const QString appended = dir.filePath(QStringLiteral("a%1").arg(n++));
        c.plant(replaced);
        c.plant(appended);
        QString reason;
        EXPECT_EQ(private_files::replaceFile(replaced, "new"), c.replaced) << c.name;
        EXPECT_EQ(private_files::appendToRegularFile(appended, "line\n", &reason), c.appended) << c.name;
        EXPECT_EQ(reason.isEmpty(), c.appended) << c.name;
        if (c.replaced) {
            QFile file(replaced);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(file.readAll(), "new") << c.name;
            EXPECT_FALSE(QFileInfo(replaced).isSymLink()) << c.name;
        }
        QFile kept(outside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "outside") << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none")))) << c.name;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".*.new-*")}, QDir::Files | QDir::Hidden).isEmpty());

    // A full disk: the file keeps what it had, and nothing is left behind.
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(private_files::replaceFile(settings, "{\"kept\": true}"));
    {
        test::FullDisk full(4096);
        QString reason;
        EXPECT_FALSE(private_files::replaceFile(settings, QByteArray(256 * 1024, 'x'), &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{\"kept\": true}");
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".*.new-*")}, QDir::Files | QDir::Hidden).isEmpty());

    // Set aside twice in the same second: both kept.
    const QString damaged = dir.filePath(QStringLiteral("d.json"));
    writeFile(damaged, "one", 0600);
    EXPECT_EQ(private_files::setAside(damaged, QStringLiteral("T1")), damaged + QStringLiteral(".damaged-T1"));
    writeFile(damaged, "two", 0600);
    EXPECT_EQ(private_files::setAside(damaged, QStringLiteral("T1")), damaged + QStringLiteral(".damaged-T1-2"));
    EXPECT_FALSE(QFileInfo::exists(damaged));
}
