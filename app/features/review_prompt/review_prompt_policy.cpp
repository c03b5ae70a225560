/*
 * Maps suppression reasons to analytics codes and applies the prompt policy as a fixed sequence of
 * checks that returns the first reason found. Local facts (online, progress, sessions, days) come
 * before the time windows and live signals. This order decides which single reason analytics
 * receives.
 */
#include "features/review_prompt/review_prompt_policy.h"

namespace tolva {

QString reviewSuppressionCode(ReviewSuppression reason)
{
    switch (reason) {
    case ReviewSuppression::offline:
        return QStringLiteral("offline");
    case ReviewSuppression::lowProgress:
        return QStringLiteral("low_progress");
    case ReviewSuppression::fewSessions:
        return QStringLiteral("few_sessions");
    case ReviewSuppression::fewDays:
        return QStringLiteral("few_days");
    case ReviewSuppression::yearlyCap:
        return QStringLiteral("yearly_cap");
    case ReviewSuppression::cooldown:
        return QStringLiteral("cooldown");
    case ReviewSuppression::recentError:
        return QStringLiteral("recent_error");
    case ReviewSuppression::syncFailed:
        return QStringLiteral("sync_failed");
    case ReviewSuppression::recentSupport:
        return QStringLiteral("recent_support");
    case ReviewSuppression::failedSession:
        return QStringLiteral("failed_session");
    case ReviewSuppression::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only for a value outside the enumeration; it yields an empty code.
    return {};
}

std::optional<ReviewSuppression> reviewSuppression(const ReviewPromptInput &input)
{
    const qint64 now = input.now.toMSecsSinceEpoch();
    // A time in the future gives a negative difference, so it still applies.
    const auto within = [now](const std::optional<qint64> &t, qint64 span) { return t && now - *t < span; };
    const auto ms = [](const std::optional<QDateTime> &t) {
        return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
    };
    if (!input.online)
        return ReviewSuppression::offline;
    if (input.matureCards < kReviewPromptMinMatureCards)
        return ReviewSuppression::lowProgress;
    if (input.state.sessions < kReviewPromptMinSessions)
        return ReviewSuppression::fewSessions;
    // Counts the distinct local dates kept in the history, which holds at most ten.
    if (input.state.days.size() < kReviewPromptMinDays)
        return ReviewSuppression::fewDays;
    if (input.state.requestsWithin(input.now) >= kReviewPromptYearlyCap)
        return ReviewSuppression::yearlyCap;
    // The newest request, the last one stored, starts a 60-day cooldown.
    if (within(input.state.lastRequest(), kReviewPromptCooldownMs))
        return ReviewSuppression::cooldown;
    if (within(ms(input.lastErrorAt), kReviewPromptErrorQuietMs))
        return ReviewSuppression::recentError;
    if (input.syncFailed)
        return ReviewSuppression::syncFailed;
    if (within(ms(input.lastSupportOpenedAt), kReviewPromptSupportQuietMs))
        return ReviewSuppression::recentSupport;
    // A struggled session is checked last, so any earlier reason is reported instead.
    if (input.failedSession)
        return ReviewSuppression::failedSession;
    return std::nullopt;
}

} // namespace tolva
