// Tinted icons: the colour replaces every painted pixel and keeps its coverage.

#include "design_system/tolva_icons.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

TEST(TolvaIcons, TintKeepsCoverageAndReplacesColour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dot.svg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
               R"(<circle cx="12" cy="12" r="6" fill="#00ff00"/></svg>)");
    file.close();

    TolvaIcons icons;
    const QString url = icons.tinted(QUrl::fromLocalFile(path), 48, QColor(0xEB, 0x52, 0x4A));
    ASSERT_TRUE(url.startsWith(QLatin1String("data:image/png;base64,")));
    const QImage image = QImage::fromData(QByteArray::fromBase64(url.mid(url.indexOf(',') + 1).toLatin1()), "PNG");
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(24, 24), QColor(0xEB, 0x52, 0x4A));
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    // The same request comes from the cache; a missing file gives nothing.
    EXPECT_EQ(icons.tinted(QUrl::fromLocalFile(path), 48, QColor(0xEB, 0x52, 0x4A)), url);
    EXPECT_TRUE(icons.tinted(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.svg"))), 48, Qt::red).isEmpty());
}
