/*
 * Pure functions and values that pick the home tab's next step and compute its figures.
 * resolveHomeState checks its cases in a fixed priority order (resume, first launch, nothing due,
 * quota used, backlog, reviews due) and wraps the first match in the HomeState variant. Its
 * position input comes from resumePositionOf. HomeState's visitors map each alternative to an
 * analytics key and a session size. The week helpers index dates by calendar days counted from
 * this week's Monday.
 */
#include "features/home_screens/home_state.h"

#include "core/number_text.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {

QString HomeState::analyticsKey() const
{
    struct Keys {
        QString operator()(const HomeResume &) const { return QStringLiteral("resume"); }
        QString operator()(const HomeFirstLaunch &) const { return QStringLiteral("first_launch"); }
        QString operator()(const HomeReviewsDue &) const { return QStringLiteral("reviews_due"); }
        QString operator()(const HomeBacklog &) const { return QStringLiteral("backlog"); }
        QString operator()(const HomeSessionDone &) const { return QStringLiteral("session_done"); }
        QString operator()(const HomeAllDone &) const { return QStringLiteral("all_done"); }
    };
    // std::visit needs an overload for every alternative, so a new home state fails to compile
    // until Keys handles it.
    return std::visit(Keys{}, _state);
}

bool HomeState::opensReview() const
{
    return as<HomeReviewsDue>() || as<HomeBacklog>() || as<HomeSessionDone>();
}

std::optional<int> HomeState::nextSessionSize() const
{
    struct Sizes {
        std::optional<int> operator()(const HomeResume &s) const { return s.cards; }
        std::optional<int> operator()(const HomeFirstLaunch &s) const { return s.newCards; }
        std::optional<int> operator()(const HomeReviewsDue &s) const { return s.due; }
        std::optional<int> operator()(const HomeBacklog &s) const { return s.batch; }
        std::optional<int> operator()(const HomeSessionDone &s) const { return s.nextSessionSize; }
        // The all-done state proposes no session, so the caller gets no size.
        std::optional<int> operator()(const HomeAllDone &) const { return std::nullopt; }
    };
    return std::visit(Sizes{}, _state);
}

std::optional<ResumePosition> resumePositionOf(const std::optional<LearningResume> &resume, const std::vector<LearningStep> &steps)
{
    if (!resume)
        return std::nullopt;
    const int count = int(steps.size());
    int index = -1;
    // An exact match wins first; both loops stop as soon as an index is found.
    for (int i = 0; i < count && index < 0; ++i)
        if (steps[size_t(i)] == resume->step)
            index = i;
    // The path's order is the declared order of the steps.
    for (int i = 0; i < count && index < 0; ++i)
        if (int(steps[size_t(i)]) > int(resume->step))
            index = i;
    // No later step exists, so the run resumes at the last one. With no steps at all, count is 0
    // and the result is step 0 of 0, which resolveHomeState never offers as a resume.
    if (index < 0)
        index = count - 1;
    // The index is 0-based, so 1 is added to make the step 1-based.
    return ResumePosition{int(resume->cards.size()), index + 1, count};
}

HomeState resolveHomeState(int batch, int cap, int known, bool quotaUsed, const std::optional<ResumePosition> &position, int due)
{
    // A saved run needs a step above 1 and at least one card; otherwise the checks fall through to
    // the other states.
    if (position && position->step > 1 && position->cards > 0)
        return HomeResume{position->cards, position->step, position->stepCount};
    if (known == 0)
        return HomeFirstLaunch{};
    if (due <= 0)
        return HomeAllDone{};
    if (quotaUsed)
        return HomeSessionDone{std::min(due, cap), kHomeNewCards};
    if (due > batch) {
        // A cap of 0 cannot come from the store (1 to 50); it would give an endless count.
        const double perSession = cap > 0 ? double(cap) : 1.0;
        // The +1 counts the first session of size batch. For example, 120 due, batch 20 and cap 50
        // give ceil(100 / 50) + 1 = 3 sessions.
        const int sessions = int(std::ceil(double(due - batch) / perSession)) + 1;
        return HomeBacklog{batch, due, sessions};
    }
    return HomeReviewsDue{due};
}

int resumeMinutes(int cards, int step, int stepCount)
{
    // Seconds per card shrink with later steps. With 4 steps, step 1 gives 36 and step 4 gives
    // ceil(9) = 9. A zero stepCount, or a step past stepCount, leaves seconds at 0 or below, which
    // falls back to 15.
    double seconds = stepCount > 0 ? std::ceil(36.0 * (stepCount - step + 1) / stepCount) : 0;
    if (seconds <= 0)
        seconds = 15;
    // The result is at least 1 minute, even for 0 cards. For example, 10 cards at 9 seconds each
    // is 90 / 60 = 1.5, rounded up to 2.
    return std::max(1, int(std::ceil(cards * seconds / 60.0)));
}

std::optional<int> parseDailyGoalMinutes(const std::optional<QString> &text)
{
    // Absent text is parsed as an empty string. A value above int's maximum is rejected before the
    // narrowing cast.
    const auto minutes = parseIntegerText(text.value_or(QString()).trimmed());
    if (!minutes || *minutes <= 0 || *minutes > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*minutes);
}

namespace {

// Calendar dates, so that a 23- or 25-hour day still counts as one.
QDate homeMondayOf(const QDateTime &now)
{
    const QDate today = now.date();
    // Qt numbers Monday as 1, so a Wednesday (3) steps back 2 days.
    return today.addDays(-(today.dayOfWeek() - 1));
}

} // namespace

std::array<std::optional<int>, 7> weekValues(const std::vector<DatedCount> &entries, const QDateTime &now)
{
    const QDate monday = homeMondayOf(now);
    const int today = now.date().dayOfWeek() - 1;
    std::array<std::optional<int>, 7> values;
    // Only days up to today start at 0. Later days stay empty, so the chart can tell future days
    // from days with nothing.
    for (int i = 0; i <= today; ++i)
        values[size_t(i)] = 0;
    for (const DatedCount &entry : entries) {
        const qint64 index = monday.daysTo(entry.date.date());
        // Entries before Monday or after today are dropped, and several entries on one day are
        // summed.
        if (index >= 0 && index <= today)
            *values[size_t(index)] += entry.value;
    }
    return values;
}

std::array<bool, 7> weekActivity(const std::vector<QDateTime> &dates, const QDateTime &now)
{
    const QDate monday = homeMondayOf(now);
    std::array<bool, 7> days{};
    for (const QDateTime &date : dates) {
        const qint64 index = monday.daysTo(date.date());
        // Unlike weekValues, any day of this week is accepted, including days after today.
        if (index >= 0 && index <= 6)
            days[size_t(index)] = true;
    }
    return days;
}

std::vector<StatItem> themesInProgress(const std::vector<StatItem> &categoryStats)
{
    std::vector<StatItem> themes;
    for (const StatItem &item : categoryStats)
        if (item.learned > 0 && item.total > 0 && !item.name.isEmpty() && !item.id.startsWith(QLatin1String("bonus_")))
            themes.push_back(item);
    // stable_sort keeps the input order of themes with equal learned counts.
    std::stable_sort(themes.begin(), themes.end(), [](const StatItem &a, const StatItem &b) { return a.learned > b.learned; });
    if (themes.size() > 3)
        themes.resize(3);
    return themes;
}

qint64 foregroundSecondsToday(std::optional<qint64> sinceMs, const QDateTime &until)
{
    if (!sinceMs)
        return 0;
    // Midnight is taken in until's own time zone, so a span begun on an earlier day counts only
    // from this midnight.
    const qint64 midnight = until.date().startOfDay().toMSecsSinceEpoch();
    const qint64 start = std::max(*sinceMs, midnight);
    // Division truncates to whole seconds, and a start later than until gives 0.
    return std::max<qint64>(0, (until.toMSecsSinceEpoch() - start) / 1000);
}

} // namespace tolva
