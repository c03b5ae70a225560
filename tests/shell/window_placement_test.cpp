// Where the window opens: a phone's proportions fitted into the screen's available area on a
// first start, the stored size and place afterwards, kept on screen.

#include "shell/window_placement.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

TEST(WindowPlacement, OpensInsideTheAvailableArea)
{
    struct Case {
        const char *name;
        QRect available;
        std::optional<QRect> saved;
        QRect expected;
    };
    const QRect fullHd(0, 0, 1920, 1050);
    const QRect small(0, 27, 1280, 773); // 800 pixels high, a top panel
    // Without a stored place both areas give width 390; on the 773-high area the height shrinks to
    // 725 and the top sits at the area's top, 27. Stored sizes too large or too small are dropped,
    // so those rows expect the first-start geometry of the same area. A place left of an area
    // starting at x 1920 keeps its y and size and moves to x 1920.
    const std::vector<Case> cases = {
        {"a first start on a large screen", fullHd, std::nullopt, QRect(759, 79, 390, 844)},
        {"a first start on a screen 800 pixels high", small, std::nullopt, QRect(439, 27, 390, 725)},
        {"the stored place", fullHd, QRect(100, 50, 1100, 700), QRect(100, 50, 1100, 700)},
        {"a stored place off the area moves inside it", small, QRect(1000, 500, 500, 600), QRect(768, 152, 500, 600)},
        {"a stored place left of the area", QRect(1920, 0, 1920, 1050), QRect(10, 10, 400, 400), QRect(1920, 10, 400, 400)},
        {"a stored size larger than the area", small, QRect(0, 0, 1100, 900), QRect(439, 27, 390, 725)},
        {"a stored size too small", fullHd, QRect(0, 0, 40, 30), QRect(759, 79, 390, 844)},
    };
    // Streaming the row's name into the failure message shows which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(fittedWindowGeometry(c.available, c.saved), c.expected) << c.name;
}

TEST(WindowPlacement, StoredPlaceRoundTripsAndDamageReadsAsNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support/window.ini"));
    // The support subfolder does not exist yet, so nothing is read; the write below must succeed
    // anyway.
    EXPECT_EQ(readWindowPlace(path), std::nullopt);
    const SavedWindowPlace place{QRect(-20, 40, 1100, 700), true};
    ASSERT_TRUE(writeWindowPlace(path, place));
    EXPECT_EQ(readWindowPlace(path), place);

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A non-numeric y and a negative height make the whole record read as absent, not partly
    // filled.
    damaged.write("[General]\nx=12\ny=high\nwidth=300\nheight=-4\n");
    damaged.close();
    EXPECT_EQ(readWindowPlace(path), std::nullopt);
}

} // namespace
