#pragma once

// The history that the store-review prompt weighs: how many counted sessions, on which local
// days, and when the review sheet was asked for. Kept as JSON text in the device-wide store.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tolva {

inline constexpr qint64 kReviewPromptDayMs = 24LL * 3600 * 1000;
inline constexpr int kReviewPromptHistoryLimit = 10;

struct ReviewPromptState {
    qint64 sessions = 0;
    QStringList days;           // "yyyy-MM-dd" local dates, oldest first, no repeats
    std::vector<qint64> requests; // milliseconds since the epoch, oldest first

    // Lenient: anything missing, malformed or of the wrong type reads as empty.
    static ReviewPromptState parse(const std::optional<QString> &text);
    QString toJson() const;

    ReviewPromptState withSession(const QDateTime &now) const;
    ReviewPromptState withRequest(const QDateTime &now) const;
    int requestsWithin(const QDateTime &now) const;
    std::optional<qint64> lastRequest() const;

    bool operator==(const ReviewPromptState &) const = default;
};

// The local calendar date of `time`, the year padded to 4 digits.
QString reviewPromptDayKey(const QDateTime &time);

} // namespace tolva
