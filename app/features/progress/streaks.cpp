/*
 * Measures learning streaks by walking ascending stat entries newest first from a reference moment
 * and counting calendar-day gaps. The current streak stops at the first gap the jokers don't
 * cover, while the all-time one restarts there and keeps the best run. reconcileStreakWithSaved
 * weighs the current streak against a saved value, and streakShownAfterReviewAt chains both at two
 * moments.
 */
#include "features/progress/streaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tolva {

int daysBetweenDates(const QDateTime &a, const QDateTime &b)
{
    // Whole calendar dates, so a 23- or 25-hour day is still one day.
    return int(b.date().daysTo(a.date()));
}

namespace {

bool streakGapForgiven(int gap, double jokers)
{
    // With jokers 2.5 a gap of 2 is forgiven and a gap of 3 is not; zero jokers forgive nothing.
    return jokers > 0 && double(gap) <= jokers;
}

bool streakEntryIsToday(const StatEntry &entry, const QDateTime &now)
{
    return daysBetweenDates(now, entry.date) == 0;
}

} // namespace

CurrentStreak computeCurrentStreak(const std::vector<StatEntry> &entries, double jokers, const QDateTime &now)
{
    if (entries.empty())
        return {};
    if (entries.size() == 1)
        return {0, streakEntryIsToday(entries.front(), now) ? 1 : 0};
    CurrentStreak result;
    QDateTime prev = now;
    int gap = 0;
    // With now on day 10 and entries on days 8, 9 and 10, the gaps 0, 1 and 1 give 1, 2 and 3;
    // further same-day entries add nothing once counting has started.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        gap = daysBetweenDates(prev, it->date);
        if (gap == 1) {
            ++result.streak;
        } else if (gap == 0) {
            if (result.streak == 0)
                result.streak = 1;
        } else if (gap > 1) {
            if (!streakGapForgiven(gap, jokers))
                break;
            ++result.streak;
        }
        prev = it->date;
    }
    // The unforgiven gap that broke the walk, or else the oldest entry's gap.
    result.lastDiffInDays = gap;
    if (result.streak == 0 && streakEntryIsToday(entries.back(), now))
        result.streak = 1;
    return result;
}

int computeAllTimeStreak(const std::vector<StatEntry> &entries, double jokers, const QDateTime &now)
{
    if (entries.empty())
        return 0;
    if (entries.size() == 1)
        return streakEntryIsToday(entries.front(), now) ? 1 : 0;
    QDateTime prev = now;
    int current = 0;
    int best = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const int gap = daysBetweenDates(prev, it->date);
        if (gap == 1) {
            ++current;
        } else if (gap == 0) {
            if (current == 0)
                current = 1;
        } else if (gap > 1) {
            if (streakGapForgiven(gap, jokers)) {
                ++current;
            } else {
                best = std::max(best, current);
                // The entry after the gap is the first day of the older run: it counts, or
                // every run but the newest would come out one day short.
                current = 1;
            }
        }
        best = std::max(best, current);
        prev = it->date;
    }
    if (best == 0 && streakEntryIsToday(entries.back(), now))
        best = 1;
    return best;
}

StreakReconciliation reconcileStreakWithSaved(const CurrentStreak &current, double saved)
{
    const int computed = current.streak;
    if (saved > computed) {
        // Saved 7 and computed 5 after a gap of 4: the difference is within 2, so 7 is shown;
        // nothing is written back in this branch.
        if (current.lastDiffInDays < 2 || std::abs(saved - computed) <= 2)
            return {int(std::trunc(saved)), std::nullopt};
        return {computed, std::nullopt};
    }
    return {computed, computed};
}

int streakShownAfterReviewAt(std::vector<StatEntry> entries, double jokers, double saved, const QDateTime &now,
                             const QDateTime &reviewAt)
{
    // Showing the streak now may raise the saved one before the review comes.
    const StreakReconciliation shownNow = reconcileStreakWithSaved(computeCurrentStreak(entries, jokers, now), saved);
    const double savedThen = shownNow.toSave ? std::max(saved, double(*shownNow.toSave)) : saved;
    // entries is a copy, so the caller's rows are untouched; appending keeps the ascending order
    // only if reviewAt follows every row.
    entries.push_back(StatEntry{reviewAt, QStringLiteral("nbCardReviewed"), QStringLiteral("1")});
    // Rows on days 8 and 9, now day 10, saved 2, jokers 0: a review on day 11 computes 1 after a
    // gap of 2, yet saved 2 is within 2 of it, so 2 is shown.
    return reconcileStreakWithSaved(computeCurrentStreak(entries, jokers, reviewAt), savedThen).shown;
}

} // namespace tolva
