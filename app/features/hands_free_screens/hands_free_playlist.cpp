/*
 * Keeps one run's queue, each card's play count and one pending revision per played card. advance
 * counts the card at the position, first inserting after it the revisions already due, then
 * schedules that card's next one; previous undoes a play.
 */
#include "features/hands_free_screens/hands_free_playlist.h"

#include "features/learning/srs.h"

#include <algorithm>

namespace tolva {

namespace {
constexpr int kFullPlays = 6; // one play in place and five revisions
}

HandsFreePlaylist::HandsFreePlaylist(std::vector<LearningCard> cards, bool singleIntervals)
    : _all(std::move(cards))
    , _queue(_all)
    , _singleIntervals(singleIntervals)
{
    // Cards sharing an id leave the last one as the copy that revisions insert.
    for (const LearningCard &card : _all)
        _byId.insert_or_assign(card.card.id, card);
}

int HandsFreePlaylist::plays(qint64 cardId) const
{
    const auto it = _plays.find(cardId);
    return it == _plays.end() ? 0 : it->second;
}

void HandsFreePlaylist::setRevision(qint64 cardId, std::optional<QDateTime> due)
{
    for (Revision &r : _revisions)
        if (r.cardId == cardId) {
            r.due = std::move(due);
            return;
        }
    _revisions.push_back({cardId, std::move(due)});
}

void HandsFreePlaylist::insertAfterPosition(qint64 cardId)
{
    // Clearing the due date keeps the card from being inserted again until this copy is played and
    // scheduled anew.
    _queue.insert(_queue.begin() + _position + 1, _byId.at(cardId));
    setRevision(cardId, std::nullopt);
}

void HandsFreePlaylist::insertDueRevisions(const QDateTime &now)
{
    bool inserted = false;
    // Iterates a copy because insertAfterPosition rewrites entries; each due card goes right after
    // the position, so with A then B due the queue reads current, B, A.
    const std::vector<Revision> entries = _revisions;
    for (const Revision &r : entries)
        if (r.due && *r.due <= now) {
            insertAfterPosition(r.cardId);
            inserted = true;
        }
    // The fallback applies only when nothing was due and the current card is the last in the
    // queue.
    if (inserted || size_t(_position + 1) < _queue.size())
        return;
    // The run would end with revisions pending: the earliest comes now.
    const Revision *earliest = nullptr;
    for (const Revision &r : _revisions)
        if (r.due && (!earliest || *r.due < *earliest->due))
            earliest = &r;
    if (earliest)
        insertAfterPosition(earliest->cardId);
}

void HandsFreePlaylist::advance(const QDateTime &now)
{
    if (size_t(_position) >= _queue.size())
        return;
    // Due revisions go in before this play schedules its own, so a card never reinserts itself in
    // the same step.
    insertDueRevisions(now);
    const qint64 id = _queue[size_t(_position)].card.id;
    const int n = ++_plays[id];
    setRevision(id, PimsleurInterval::getNextRevision(now, n, _singleIntervals));
    ++_position;
}

void HandsFreePlaylist::previous()
{
    if (_position == 0)
        return;
    --_position;
    const qint64 id = _queue[size_t(_position)].card.id;
    if (auto it = _plays.find(id); it != _plays.end() && it->second > 0)
        --it->second;
    // Only an existing entry is cleared: a card never played has none to keep its place.
    for (Revision &r : _revisions)
        if (r.cardId == id)
            r.due.reset();
    // Erases from the back so the lower indices stay valid; the copy at the new position is kept.
    for (size_t i = _queue.size(); i-- > size_t(_position) + 1;)
        if (_queue[i].card.id == id)
            _queue.erase(_queue.begin() + qsizetype(i));
}

double HandsFreePlaylist::progress() const
{
    if (_all.empty())
        return 0.0;
    double sum = 0;
    for (const LearningCard &card : _all)
        sum += double(plays(card.card.id) * 100) / double(kFullPlays);
    return std::clamp(sum / double(_all.size()), 0.0, 100.0);
}

} // namespace tolva
