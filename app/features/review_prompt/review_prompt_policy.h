#pragma once

// Whether to ask for the store review now: a pure decision over the history and the live
// signals. The first reason that applies wins, in the order of the enumeration.

#include "features/review_prompt/review_prompt_state.h"

#include <QDateTime>

#include <optional>

namespace tolva {

enum class ReviewSuppression {
    offline,
    lowProgress,
    fewSessions,
    fewDays,
    yearlyCap,
    cooldown,
    recentError,
    syncFailed,
    recentSupport,
    failedSession,
    unavailable,
};

// The code reported to analytics ("low_progress", ...).
QString reviewSuppressionCode(ReviewSuppression reason);

struct ReviewPromptInput {
    QDateTime now;
    bool online = false;
    int matureCards = 0;
    ReviewPromptState state;
    bool syncFailed = false;
    bool failedSession = false;
    std::optional<QDateTime> lastErrorAt;
    std::optional<QDateTime> lastSupportOpenedAt;
};

inline constexpr int kReviewPromptMinMatureCards = 30;
inline constexpr int kReviewPromptMinSessions = 5;
inline constexpr int kReviewPromptMinDays = 3;
inline constexpr int kReviewPromptYearlyCap = 3;
inline constexpr qint64 kReviewPromptCooldownMs = 60 * kReviewPromptDayMs;
inline constexpr qint64 kReviewPromptErrorQuietMs = kReviewPromptDayMs;
inline constexpr qint64 kReviewPromptSupportQuietMs = 14 * kReviewPromptDayMs;

// None when the learner may be asked. Never answers `unavailable`: the platform tells that.
std::optional<ReviewSuppression> reviewSuppression(const ReviewPromptInput &input);

} // namespace tolva
