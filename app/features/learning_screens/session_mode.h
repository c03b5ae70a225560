#pragma once

#include <QString>

#include <optional>

namespace tolva {

// The kinds of learning session: the first two go through the scheduler, the last three are
// practice steps of the learning path that change no stored data.
enum class SessionMode { learnNewCards, review, memorize, write, listenRepeat };

inline bool isSchedulerMode(SessionMode mode)
{
    return mode == SessionMode::learnNewCards || mode == SessionMode::review;
}

// The mode's name as the route passes it ("learnNewCards", "review", "memorize", "write",
// "listenRepeat"); none for anything else.
std::optional<SessionMode> sessionModeFromName(const QString &name);
QString sessionModeName(SessionMode mode);
// The mode as analytics events carry it: "learn", "review", "memorize", "write", "listen".
QString sessionModeAnalyticsName(SessionMode mode);

} // namespace tolva
