#include "features/progress/progress_chart.h"

#include "features/learning_screens/learning_db_fixture.h"
#include "features/progress/stats_repository.h"
#include "l10n/app_localizations.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

constexpr qint64 kChartTestT0 = 1767225600000; // 2026-01-01 00:00 UTC
constexpr qint64 kChartTestDay = 86400000;

StatEntry chartEntry(qint64 ms, const char *name, const char *value)
{
    return StatEntry{QDateTime::fromMSecsSinceEpoch(ms), QString::fromLatin1(name), QString::fromLatin1(value)};
}

std::vector<double> chartYs(const std::vector<ChartPoint> &points)
{
    std::vector<double> ys;
    for (const ChartPoint &p : points)
        ys.push_back(p.y);
    return ys;
}

TEST(ProgressChartSeries, FromTheThirdPointAListNeverFalls)
{
    const qint64 t = kChartTestT0;
    const std::vector<StatEntry> rows = {
        chartEntry(t, "nbCardKnown", "10"),
        chartEntry(t + kChartTestDay, "nbCardKnown", "8"),
        chartEntry(t + 2 * kChartTestDay, "nbCardKnown", "12"),
        chartEntry(t + 3 * kChartTestDay, "nbCardKnown", "11"),
    };
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(t + 10 * kChartTestDay);
    const ProgressSeries three = buildProgressSeries({rows.begin(), rows.begin() + 3}, false, now);
    EXPECT_EQ(chartYs(three.known), (std::vector<double>{0, 10, 8, 12})) << "the second row is not raised to the first";
    EXPECT_EQ(three.known.front().x, double(t - 600000)) << "origin ten minutes before the first point";
    EXPECT_EQ(chartYs(buildProgressSeries(rows, false, now).known), (std::vector<double>{0, 10, 8, 12, 12}));
}

TEST(ProgressChartSeries, SameMomentOnceUnknownNamesIgnoredValuesParsedLeniently)
{
    const qint64 t = kChartTestT0;
    const std::vector<StatEntry> rows = {
        chartEntry(t, "nbCardKnown", " +7 cards"), chartEntry(t, "nbCardKnown", "9"),
        chartEntry(t + 1000, "nbCardReviewed", "50"), chartEntry(t + 2000, "nbCardMature", "abc"),
        chartEntry(t + 3000, "nbCardMature", "-2"),
    };
    const ProgressSeries s = buildProgressSeries(rows, false, QDateTime::fromMSecsSinceEpoch(t + kChartTestDay));
    EXPECT_EQ(s.known, (std::vector<ChartPoint>{{double(t - 600000), 0}, {double(t), 7}}));
    EXPECT_EQ(s.mature, (std::vector<ChartPoint>{{double(t + 2000 - 600000), 0}, {double(t + 2000), 0}, {double(t + 3000), -2}}));
}

TEST(ProgressChartSeries, NewestFirstRowsAreWalkedFromTheOldestAndAnEmptyListStartsBeforeNow)
{
    const qint64 t = kChartTestT0;
    const std::vector<StatEntry> newestFirst = {
        chartEntry(t + 2 * kChartTestDay, "nbCardKnown", "30"),
        chartEntry(t + kChartTestDay, "nbCardKnown", "20"),
        chartEntry(t, "nbCardKnown", "10"),
    };
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(t - kChartTestDay);
    const ProgressSeries s = buildProgressSeries(newestFirst, true, now);
    EXPECT_EQ(chartYs(s.known), (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(s.known.front().x, double(now.toMSecsSinceEpoch() - 600000)) << "now earlier than every point";
    EXPECT_EQ(s.mature, (std::vector<ChartPoint>{{double(now.toMSecsSinceEpoch() - 600000), 0}}));
}

TEST(ProgressChartAxes, CardStepIsANiceIntervalOfAboutFiveLines)
{
    const std::pair<double, double> cases[] = {{1, 1}, {5, 1}, {6, 2}, {37, 10}, {120, 50}, {1200, 500}, {50, 10}, {51, 20}};
    for (const auto &[maxY, step] : cases)
        EXPECT_EQ(progressNiceInterval(maxY), step) << maxY;
}

TEST(ProgressChartAxes, BoundsStepsAndTimeLabels)
{
    ProgressSeries s;
    const double t = double(kChartTestT0);
    s.known = {{t, 0}, {t + 100 * kChartTestDay, 36.2}};
    s.mature = {{t + 10 * kChartTestDay, 0}, {t + 200 * kChartTestDay, 5}};
    ProgressChartAxes axes = progressChartAxes(s, QStringLiteral("en"));
    EXPECT_EQ(axes.maxY, 38) << "ceiling of the largest count plus one";
    EXPECT_EQ(axes.yStep, 10);
    EXPECT_EQ(axes.minX, t);
    EXPECT_EQ(axes.maxX, t + 200 * kChartTestDay);
    EXPECT_EQ(axes.xStep, 50.0 * kChartTestDay);
    EXPECT_EQ(axes.timeSkeleton, QStringLiteral("yMMM"));
    ASSERT_EQ(axes.yLabels.size(), 4u);
    EXPECT_EQ(axes.yLabels.back().text, QStringLiteral("30"));
    ASSERT_EQ(axes.xLabels.size(), 5u);
    EXPECT_TRUE(axes.xLabels.front().text.contains(QStringLiteral("2026"))) << axes.xLabels.front().text.toStdString();

    s.mature.back().x = t + 731.0 * kChartTestDay;
    axes = progressChartAxes(s, QStringLiteral("en"));
    EXPECT_EQ(axes.timeSkeleton, QStringLiteral("y")) << "beyond two years only years";
    for (const auto &label : axes.xLabels)
        EXPECT_EQ(label.text.size(), 4) << label.text.toStdString();

    // Two weeks of data: five different days, not one month four times.
    s.known = {{t, 0}, {t + 14 * kChartTestDay, 36.2}};
    s.mature = {{t + 2 * kChartTestDay, 0}, {t + 14 * kChartTestDay, 5}};
    axes = progressChartAxes(s, QStringLiteral("en"));
    EXPECT_EQ(axes.timeSkeleton, QStringLiteral("MMMd"));
    ASSERT_EQ(axes.xLabels.size(), 5u);
    QSet<QString> texts;
    for (const auto &label : axes.xLabels)
        texts.insert(label.text);
    EXPECT_EQ(texts.size(), 5) << axes.xLabels.front().text.toStdString() << " .. " << axes.xLabels.back().text.toStdString();
    // Two years and a bit: each year named once.
    s.mature.back().x = t + 800.0 * kChartTestDay;
    axes = progressChartAxes(s, QStringLiteral("en"));
    for (size_t i = 1; i < axes.xLabels.size(); ++i)
        EXPECT_NE(axes.xLabels[i].text, axes.xLabels[i - 1].text);

    const ProgressChartAxes none = progressChartAxes({}, QStringLiteral("en"));
    EXPECT_EQ(none.maxY, 1);
    EXPECT_EQ(none.minX, 0);
    EXPECT_EQ(none.maxX, 0);
}

TEST(ProgressChartAxes, LargeCountsAreWrittenCompactly)
{
    ProgressSeries s;
    s.known = {{0, 0}, {1, 4999}};
    const ProgressChartAxes axes = progressChartAxes(s, QStringLiteral("en"));
    EXPECT_EQ(axes.yStep, 1000);
    EXPECT_EQ(axes.yLabels.at(2).text, QStringLiteral("2K"));
}

TEST(ProgressChartTooltip, DatesEachMomentOnceAndNamesTheLines)
{
    ProgressSeries s;
    const double t = double(kChartTestT0);
    s.known = {{t - 600000, 0}, {t, 12}, {t + kChartTestDay, 15}};
    s.mature = {{t - 600000, 0}, {t, 3}};
    const AppLocalizationsEn en;
    EXPECT_EQ(progressChartTooltip(s, t + 1000, en, QStringLiteral("en")),
              QStringLiteral("Jan 1, 2026\n3 %1\n12 %2")
                  .arg(en.message(QStringLiteral("statGraphProgressLabelCardMature")), en.message(QStringLiteral("statGraphProgressLabelCardKnown"))));
    const QString later = progressChartTooltip(s, t + kChartTestDay, en, QStringLiteral("en"));
    EXPECT_EQ(later.count(QLatin1Char('\n')), 3) << later.toStdString() << ": two moments, each dated";
    EXPECT_TRUE(progressChartTooltip({}, t, en, QStringLiteral("en")).isEmpty());
}

class ProgressSeriesDbTest : public LearningDbTest {};

// Past 3000 known cards only the 3000 newest rows are read, and the chart still ascends.
TEST_F(ProgressSeriesDbTest, LargeCountsReadOnlyTheNewestRows)
{
    exec(QStringLiteral("DELETE FROM stat"));
    exec(QStringLiteral("WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 1999) "
                        "INSERT INTO stat (date, name, value) SELECT ?1 + i * 86400000.0, 'nbCardKnown', 1000 + i * 2 FROM d "
                        "UNION ALL SELECT ?1 + i * 86400000.0 + 1, 'nbCardMature', 500 + i FROM d"),
         {double(kChartTestT0)});
    StatsRepository stats(db);
    const ProgressSeries series = wait(stats.progressSeries());
    ASSERT_EQ(series.known.size() + series.mature.size(), 3002u) << "3000 rows and the two origins";
    EXPECT_EQ(series.known.back().y, 1000 + 1999 * 2);
    EXPECT_EQ(series.known.at(1).y, 1000 + 500 * 2) << "the 1500 newest days of each";
    for (std::size_t i = 1; i < series.known.size(); ++i)
        EXPECT_LT(series.known[i - 1].x, series.known[i].x);

    exec(QStringLiteral("DELETE FROM stat WHERE date > ?"), {double(kChartTestT0 + 10 * kChartTestDay)});
    const ProgressSeries small = wait(stats.progressSeries());
    EXPECT_EQ(small.known.size(), 12u) << "below the limit every row";
}

} // namespace
