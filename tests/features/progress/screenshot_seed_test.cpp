#include "features/progress/stats_repository.h"

#include "support/course_db.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace tolva;

// The progress that scripts/make-screenshots gives its course reads as the application reads a
// learner's own: the daily time in seconds, a quarter of an hour or so.
TEST(ScreenshotSeed, TheDailyTimeIsWrittenInSeconds)
{
    test::CourseDb course;
    course.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'house'), (2, 'tree')"));
    // Only the script's rows: the empty day rows of a new database would be read first.
    course.exec(QStringLiteral("DELETE FROM stat"));
    QProcess seed;
    seed.start(QStringLiteral("python3"), {QStringLiteral(TOLVA_SOURCE_DIR "/scripts/seed-screenshot-progress"),
                                           course.dir.filePath(QStringLiteral("quendrel_en.db"))});
    ASSERT_TRUE(seed.waitForFinished(30000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    const int seconds = test::await(StatsRepository(course.db).todayStatValue());
    EXPECT_GE(seconds, 600);
    EXPECT_LT(seconds, 1000);
}

} // namespace
