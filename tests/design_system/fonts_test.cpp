#include "design_system/fonts.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// The family that text asking for `family` is drawn with.
QString drawnFamily(const QString &family, int weight = QFont::Normal)
{
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    return QFontInfo(font).family();
}

} // namespace

// Text that names no family, and the names drawn in the shipped pictures, use the kit's
// families, never the system's fallback face.
TEST(Fonts, UnnamedTextAndPictureTextUseTheKitsFamilies)
{
    ASSERT_NE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    loadFonts();
    EXPECT_EQ(QFontInfo(QFont()).family(), QStringLiteral("Roboto"));
    EXPECT_EQ(drawnFamily(QStringLiteral("Mulish"), 800), QStringLiteral("Mulish"));

    // The picture renderer takes the attribute whole, as one family name.
    const QRegularExpression familyAttribute(QStringLiteral("font-family=\"([^\"]*)\""));
    int named = 0;
    QDirIterator it(QStringLiteral(":/assets"), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString svg = QString::fromUtf8(file.readAll());
        for (auto match = familyAttribute.globalMatch(svg); match.hasNext();) {
            const QString family = match.next().captured(1);
            EXPECT_EQ(drawnFamily(family), family) << path.toStdString();
            ++named;
        }
    }
    EXPECT_GT(named, 0) << "the logo names its family";
}

// Read after the window's first frame (the application's start): the system's fonts are listed
// on a pool thread and the shipped families come in on this thread without anyone asking; a
// later call has nothing left to do.
TEST(Fonts, PreparedInTheBackgroundTheyComeWithoutACall)
{
    ASSERT_NE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    if (drawnFamily(QStringLiteral("Mulish"), 800) == QStringLiteral("Mulish"))
        GTEST_SKIP() << "the fonts were loaded before this case (run it alone, as ctest does)";
    deferFontLoading();
    prepareFontsInBackground();
    ASSERT_TRUE(QTest::qWaitFor([] { return drawnFamily(QStringLiteral("Mulish"), 800) == QStringLiteral("Mulish"); }));
    EXPECT_EQ(QFontInfo(QFont()).family(), QStringLiteral("Roboto"));
    EXPECT_EQ(loadFonts(), 0);
}
