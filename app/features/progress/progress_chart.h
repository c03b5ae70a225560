#pragma once

// The chart of known and mature cards over time: its series built from the statistic rows,
// its axes (steps, bounds, label texts) and the text of a touched point. The view only draws
// what these give it.

#include "features/progress/streaks.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tolva {

class AppLocalizations;

struct ChartPoint {
    double x = 0; // ms since the epoch
    double y = 0; // cards
    bool operator==(const ChartPoint &) const = default;
};

struct ProgressSeries {
    std::vector<ChartPoint> known;
    std::vector<ChartPoint> mature;
    bool operator==(const ProgressSeries &) const = default;
};

// Above this many known or mature cards only the newest rows are read.
inline constexpr int kProgressSeriesRowLimit = 3000;

// `entries` are ascending by date, or newest first when `limited`. Each list keeps one point
// per moment, never falls after its second point, and starts with (origin, 0) ten minutes
// before its first point (or before `now` when that is earlier).
ProgressSeries buildProgressSeries(const std::vector<StatEntry> &entries, bool limited, const QDateTime &now);

// Fewer known points than this (origin included) is not enough for the graph.
inline constexpr int kProgressGraphMinKnownPoints = 4;

// The step of the card axis for a top value: 1 up to 5, else a 1-2-5 step giving about five lines.
double progressNiceInterval(double maxY);

struct ProgressChartAxes {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 1;
    double yStep = 1;
    double xStep = 1;
    QString timeSkeleton; // "y" beyond two years, "MMMd" when labels are under four weeks apart, else "yMMM"

    struct Label {
        double value = 0;
        QString text;
        bool operator==(const Label &) const = default;
    };
    std::vector<Label> yLabels; // at whole values, compact numbers
    std::vector<Label> xLabels;
    bool operator==(const ProgressChartAxes &) const = default;
};

ProgressChartAxes progressChartAxes(const ProgressSeries &series, const std::optional<QString> &localeName);

// The touched moment's text: for the point of each line nearest to `touchX` (mature first,
// then known), the count and the line's label; the first point of a moment is preceded by its
// date and a line break. Empty without points.
QString progressChartTooltip(const ProgressSeries &series, double touchX, const AppLocalizations &texts,
                             const std::optional<QString> &localeName);

} // namespace tolva
