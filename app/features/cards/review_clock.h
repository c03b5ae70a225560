#pragma once

#include <QtGlobal>

#include <optional>

namespace tolva {

// The limit below which a learnt card is due: now plus one hour, kept until that moment has
// passed so that every count and list computed within the hour agrees. One value for the
// whole application; UI thread.
class ReviewClock {
public:
    // Seconds since the epoch, with millisecond precision.
    static double thresholdSeconds();
    // Forgets the cached limit (tests).
    static void reset();

private:
    static std::optional<qint64> _thresholdMs;
};

} // namespace tolva
