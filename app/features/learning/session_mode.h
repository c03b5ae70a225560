#pragma once

namespace tolva {

// The kinds of learning session: the first two go through the scheduler, the last three are
// practice steps of the learning path that change no stored data.
enum class SessionMode { learnNewCards, review, memorize, write, listenRepeat };

inline bool isSchedulerMode(SessionMode mode)
{
    return mode == SessionMode::learnNewCards || mode == SessionMode::review;
}

} // namespace tolva
