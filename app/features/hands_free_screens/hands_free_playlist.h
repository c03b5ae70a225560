#pragma once

// The queue of one hands-free run. A card that has been heard comes back within the run at
// the growing delays of PimsleurInterval (at most five times), inserted right after the card
// being played once due; when the queue would run dry while revisions are pending, the
// earliest one is pulled forward. Lives as long as one run; nothing is stored. UI thread.
//
//   HandsFreePlaylist playlist(cards, /*singleIntervals=*/true);
//   while (playlist.position() < playlist.length()) {
//       const LearningCard &card = playlist.at(playlist.position());
//       playlist.advance(now);   // counts the play and schedules its revision
//       ... play card ...
//   }

#include "features/learning/learning_repository.h"

#include <QDateTime>

#include <optional>
#include <unordered_map>
#include <vector>

namespace tolva {

class HandsFreePlaylist {
public:
    // `singleIntervals`: the run plays new cards (the delays are not doubled).
    HandsFreePlaylist(std::vector<LearningCard> cards, bool singleIntervals);

    // Plays the card at the position into the bookkeeping; nothing at the end of the queue.
    void advance(const QDateTime &now);
    // One card back: its play is undone and its pending revision and later copies removed.
    void previous();
    // 0 to 100: the plays of every card, six plays making a card's full share.
    double progress() const;

    int position() const { return _position; }
    int length() const { return int(_queue.size()); }
    const LearningCard &at(int index) const { return _queue.at(size_t(index)); }
    int plays(qint64 cardId) const;

private:
    struct Revision {
        qint64 cardId;
        std::optional<QDateTime> due;
    };

    void insertDueRevisions(const QDateTime &now);
    void setRevision(qint64 cardId, std::optional<QDateTime> due);
    void insertAfterPosition(qint64 cardId);

    const std::vector<LearningCard> _all;
    std::vector<LearningCard> _queue;
    int _position = 0;
    std::unordered_map<qint64, LearningCard> _byId;
    std::unordered_map<qint64, int> _plays;
    // In the order the cards were first played; an entry keeps its place when it changes.
    std::vector<Revision> _revisions;
    const bool _singleIntervals;
};

} // namespace tolva
