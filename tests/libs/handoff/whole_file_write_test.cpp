/*
 * Checks that writeWholeFile on a QSaveFile fails when the disk fills during the write. The target
 * then keeps its earlier content, and no partial file is left beside it. Once FullDisk is out of
 * scope, the same large write succeeds.
 */
#include "handoff/whole_file_write.h"
#include "support/file_modes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::test::FullDisk;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(WholeFileWrite, AShortWriteNeverReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        QSaveFile first(path);
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeWholeFile(first, "{\"kept\": true}"));
    }
    const QByteArray big(256 * 1024, 'x');
    {
        // The 256 KiB payload cannot fit while FullDisk(4096) is in scope, so the write comes up
        // short.
        FullDisk full(4096);
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_FALSE(writeWholeFile(file, big));
    }
    EXPECT_EQ(contentOf(path), QByteArray("{\"kept\": true}"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.json"}) << "no partial file left behind";

    // A fresh QSaveFile after the scope shows that the failed attempt did not block later writes
    // to the same path.
    QSaveFile again(path);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    EXPECT_TRUE(writeWholeFile(again, big));
    EXPECT_EQ(contentOf(path), big);
}
