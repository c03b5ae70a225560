// Tinted icons: the colour replaces every painted pixel and keeps its coverage.

#include "design_system/tolva_icons.h"
#include "qml_engine/local_pictures.h"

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

    // The address asks for the colour; the application's picture provider draws it in the
    // square that the Image's sourceSize gives.
    TolvaIcons icons(nullptr);
    const QString url = icons.tinted(QUrl::fromLocalFile(path), QColor(0xEB, 0x52, 0x4A));
    EXPECT_EQ(QUrl(url).path(), path);
    EXPECT_EQ(TolvaIcons::tintOf(QUrl(url)), QColor(0xEB, 0x52, 0x4A));
    EXPECT_EQ(TolvaIcons::tintOf(QUrl::fromLocalFile(path)), std::nullopt);
    LocalPictureProvider provider;
    QSize read;
    const QImage image = provider.requestImage(url, &read, QSize(48, 48));
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(24, 24), QColor(0xEB, 0x52, 0x4A));
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    // A missing file gives nothing.
    EXPECT_TRUE(icons.tinted(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.svg"))), Qt::red).isEmpty());
}
