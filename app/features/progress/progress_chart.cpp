/*
 * Turns the known and mature statistic rows into chart data and works out what the view draws
 * around it. buildProgressSeries walks the rows in ascending time and feeds each named value
 * through chartAppend, then puts a zero origin in front with chartInsertOrigin. progressChartAxes
 * derives bounds, steps and label texts from that series. progressChartTooltip finds the point of
 * each line nearest a touch.
 */
#include "features/progress/progress_chart.h"

#include "core/utils/count_format.h"
#include "core/utils/date_format.h"
#include "features/progress/stats_repository.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {

namespace {

constexpr double kChartOriginLeadMs = 600000; // ten minutes
// Two years of 365 days in milliseconds; a wider span labels the time axis by year only.
constexpr double kChartTwoYearsMs = 730.0 * 86400000.0;
// Below four weeks between two time labels, months would repeat: label days instead.
constexpr double kChartDayLabelsBelowStepMs = 28.0 * 86400000.0;

// Reads only the leading signed integer of a row's text: " 42 cards" gives 42, "3.7" gives 3, and
// text without leading digits gives 0.
double chartLeadingWholeNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?\\d+"));
    const auto match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    return ok ? value : 0;
}

void chartAppend(std::vector<ChartPoint> &list, double x, double value)
{
    // A second row at the same moment is dropped, so the first one read at that time stands.
    if (!list.empty() && list.back().x == x)
        return;
    // The first two points keep their own values; from the third on, y is the running maximum.
    // After 5 and 3, the values 2 then 8 give 3 then 8.
    const double y = list.size() < 2 ? value : std::max(list.back().y, value);
    list.push_back(ChartPoint{x, y});
}

void chartInsertOrigin(std::vector<ChartPoint> &list, double nowMs)
{
    // The origin is ten minutes before the earlier of now and the earliest point. An empty list
    // gets just that one point.
    double origin = nowMs;
    for (const ChartPoint &p : list)
        origin = std::min(origin, p.x);
    list.insert(list.begin(), ChartPoint{origin - kChartOriginLeadMs, 0});
}

} // namespace

ProgressSeries buildProgressSeries(const std::vector<StatEntry> &entries, bool limited, const QDateTime &now)
{
    ProgressSeries series;
    const auto visit = [&series](const StatEntry &entry) {
        const double x = double(entry.date.toMSecsSinceEpoch());
        if (entry.name == stat_names::known)
            chartAppend(series.known, x, chartLeadingWholeNumber(entry.value));
        else if (entry.name == stat_names::mature)
            chartAppend(series.mature, x, chartLeadingWholeNumber(entry.value));
    };
    // Limited rows arrive newest first, so they are walked backwards to keep the points in
    // ascending time.
    if (limited)
        std::for_each(entries.rbegin(), entries.rend(), visit);
    else
        std::for_each(entries.begin(), entries.end(), visit);
    const double nowMs = double(now.toMSecsSinceEpoch());
    chartInsertOrigin(series.known, nowMs);
    chartInsertOrigin(series.mature, nowMs);
    return series;
}

double progressNiceInterval(double maxY)
{
    if (maxY <= 5)
        return 1;
    const double r = maxY / 5;
    // Scales a fifth of the top to its power of ten and rounds up to 1, 2, 5 or 10 of it. maxY 37
    // gives 7.4, so the step is 10. maxY 120 gives 24 = 2.4 × 10, so the step is 50.
    const double magnitude = std::pow(10.0, std::floor(std::log10(r)));
    const double n = r / magnitude;
    const double nice = n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10;
    return std::max(1.0, nice * magnitude);
}

ProgressChartAxes progressChartAxes(const ProgressSeries &series, const std::optional<QString> &localeName)
{
    ProgressChartAxes axes;
    double largestY = 0;
    bool any = false;
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    for (const auto *list : {&series.known, &series.mature}) {
        for (const ChartPoint &p : *list) {
            largestY = any ? std::max(largestY, p.y) : p.y;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            any = true;
        }
    }
    // Adds one unit of headroom above the highest count and rounds up, so a top of 37 cards gives
    // 38. Without points, maxY is 1 and both X bounds are 0.
    axes.maxY = std::ceil(largestY + 1);
    axes.minX = any ? minX : 0;
    axes.maxX = any ? maxX : 0;
    axes.yStep = progressNiceInterval(axes.maxY);
    // Four equal intervals span the X range, giving up to five time labels. The step is at least 1
    // ms even when the span is zero.
    axes.xStep = std::max(1.0, (axes.maxX - axes.minX) / 4);
    axes.timeSkeleton = axes.maxX - axes.minX > kChartTwoYearsMs ? QStringLiteral("y")
                        : axes.xStep < kChartDayLabelsBelowStepMs ? QStringLiteral("MMMd")
                                                                  : QStringLiteral("yMMM");

    // Labels start at 0 and advance by yStep. The tolerance keeps the top label when repeated
    // addition lands just above maxY, and only whole values get a label.
    for (double v = 0; v <= axes.maxY + 1e-9; v += axes.yStep)
        if (v == std::floor(v))
            axes.yLabels.push_back({v, formatCompactCount(v, localeName)});
    for (int i = 0; i <= 4 && any; ++i) {
        const double x = axes.minX + i * axes.xStep;
        if (x > axes.maxX + 1e-6)
            break;
        const QString text = formatDateSkeleton(QDateTime::fromMSecsSinceEpoch(qint64(x)), axes.timeSkeleton, localeName);
        // A label that says what the one before it said is left out.
        if (axes.xLabels.empty() || axes.xLabels.back().text != text)
            axes.xLabels.push_back({x, text});
    }
    return axes;
}

QString progressChartTooltip(const ProgressSeries &series, double touchX, const AppLocalizations &texts,
                             const std::optional<QString> &localeName)
{
    struct Line {
        const std::vector<ChartPoint> *points;
        QString label;
    };
    // Mature comes first, so its date line heads the tooltip when both lines' nearest points share
    // a moment.
    const Line lines[] = {{&series.mature, texts.message(QStringLiteral("statGraphProgressLabelCardMature"))},
                          {&series.known, texts.message(QStringLiteral("statGraphProgressLabelCardKnown"))}};
    QStringList items;
    std::vector<double> datedMoments;
    for (const Line &line : lines) {
        if (line.points->empty())
            continue;
        const ChartPoint *nearest = &line.points->front();
        for (const ChartPoint &p : *line.points)
            if (std::abs(p.x - touchX) < std::abs(nearest->x - touchX))
                nearest = &p;
        QString item = QString::number(qint64(nearest->y)) + QLatin1Char(' ') + line.label;
        // A moment already dated by an earlier line is not dated again, so two lines at one moment
        // share a single date line.
        if (std::find(datedMoments.begin(), datedMoments.end(), nearest->x) == datedMoments.end()) {
            datedMoments.push_back(nearest->x);
            item = formatDateSkeleton(QDateTime::fromMSecsSinceEpoch(qint64(nearest->x)), QStringLiteral("yMMMd"), localeName)
                + QLatin1Char('\n') + item;
        }
        items << item;
    }
    return items.join(QLatin1Char('\n'));
}

} // namespace tolva
