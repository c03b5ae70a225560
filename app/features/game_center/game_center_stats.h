#pragma once

// What a session report to the game service says: the kind of session and the learner's
// statistics (the statistics read them without knowing the reporter).

namespace tolva {

enum class GameCenterSession { learning, review };

// The statistics a session report needs.
struct GameCenterStats {
    int bestStreak = 0;
    double cardsByDay = 0;
    int known = 0;
    int mature = 0;
    int weekly = 0;
    bool operator==(const GameCenterStats &) const = default;
};

} // namespace tolva
