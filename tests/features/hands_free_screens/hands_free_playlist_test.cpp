/*
 * Tests a playlist that plays learning cards in order, counts the plays of each card and inserts a
 * card again when its revision falls due. The tests drive it with advance, which takes an answer
 * time, and with previous, which undoes a play. They inspect it through position, length, at,
 * plays and progress. The helpers build cards that hold only an id. They turn relative seconds
 * into instants from one fixed base, so the tests only set the gaps between calls.
 */
#include "features/hands_free_screens/hands_free_playlist.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

std::vector<LearningCard> cards(std::initializer_list<qint64> ids)
{
    std::vector<LearningCard> out;
    for (qint64 id : ids) {
        LearningCard c;
        c.card.id = id;
        out.push_back(c);
    }
    return out;
}

QDateTime at(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + seconds * 1000);
}

QList<qint64> queueOf(const HandsFreePlaylist &p)
{
    QList<qint64> ids;
    for (int i = 0; i < p.length(); ++i)
        ids.append(p.at(i).card.id);
    return ids;
}

// Plays the whole run, `step` seconds apart; answers the cards in the order played.
QList<qint64> playAll(HandsFreePlaylist &p, qint64 step)
{
    QList<qint64> played;
    // The cap of 1000 plays ends the loop if the playlist never reaches its end. The card at the
    // position read before advance is the one being answered.
    for (qint64 t = 0; p.position() < p.length() && played.size() < 1000; t += step) {
        const int before = p.position();
        p.advance(at(t));
        played.append(p.at(before).card.id);
    }
    return played;
}

TEST(HandsFreePlaylist, DueRevisionComesRightAfterTheCurrentCard)
{
    HandsFreePlaylist p(cards({1, 2, 3}), true);
    // Card 1 is answered at 0 s and card 2 at 10 s, which is past card 1's due time. So a copy of
    // card 1 lands at position 2, right after card 2.
    p.advance(at(0));
    p.advance(at(10)); // card 1 was due at 5 s
    EXPECT_EQ(queueOf(p), (QList<qint64>{1, 2, 1, 3}));
    EXPECT_EQ(p.position(), 2);
}

TEST(HandsFreePlaylist, OneCardIsPlayedOnce)
{
    HandsFreePlaylist p(cards({7}), false);
    EXPECT_EQ(playAll(p, 1), (QList<qint64>{7}));
    EXPECT_EQ(p.plays(7), 1);
    p.advance(at(100000));
    EXPECT_EQ(p.position(), 1) << "nothing after the end";
}

TEST(HandsFreePlaylist, PendingRevisionsArePulledForward)
{
    HandsFreePlaylist p(cards({1, 2}), false);
    const QList<qint64> played = playAll(p, 1); // never due in time
    // The two cards alternate until each has been played six times, and that brings progress to
    // exactly 100.
    EXPECT_EQ(played, (QList<qint64>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(p.plays(1), 6);
    EXPECT_DOUBLE_EQ(p.progress(), 100.0);
}

TEST(HandsFreePlaylist, RevisionsDueTogetherPlayLastMetFirst)
{
    HandsFreePlaylist p(cards({1, 2, 3, 4}), true);
    p.advance(at(0));
    p.advance(at(0)); // 1 and 2 both due at 5 s
    p.advance(at(6)); // card 3; 1 then 2 inserted at position + 1
    // Card 1 goes to position 3 first. Card 2 is then inserted at the same index, which pushes
    // card 1 one place later.
    EXPECT_EQ(queueOf(p), (QList<qint64>{1, 2, 3, 2, 1, 4}));
}

TEST(HandsFreePlaylist, Progress)
{
    HandsFreePlaylist empty({}, true);
    EXPECT_DOUBLE_EQ(empty.progress(), 0.0);

    HandsFreePlaylist p(cards({1, 2}), false);
    EXPECT_DOUBLE_EQ(p.progress(), 0.0);
    p.advance(at(0));
    // After one play of one card out of two, that card has 1/6 of its 100, averaged over two
    // cards: about 8.33.
    EXPECT_DOUBLE_EQ(p.progress(), (100.0 / 6.0) / 2.0);
    // Every card three times: half.
    HandsFreePlaylist q(cards({1, 2}), false);
    for (int i = 0; i < 6; ++i)
        q.advance(at(i));
    EXPECT_EQ(q.plays(1), 3);
    EXPECT_EQ(q.plays(2), 3);
    EXPECT_DOUBLE_EQ(q.progress(), 50.0);
}

TEST(HandsFreePlaylist, PreviousUndoesOnePlay)
{
    HandsFreePlaylist p(cards({1, 2, 3}), true);
    p.previous();
    EXPECT_EQ(p.position(), 0) << "nothing before the start";

    p.advance(at(0));
    p.advance(at(10)); // queue 1, 2, 1, 3; position 2
    p.previous();      // back to card 2
    p.previous();      // back to card 1: its later copy goes, its revision is cleared
    EXPECT_EQ(p.position(), 0);
    EXPECT_EQ(queueOf(p), (QList<qint64>{1, 2, 3}));
    // Undoing both plays resets both counts to zero, as if neither card had been heard.
    EXPECT_EQ(p.plays(1), 0);
    EXPECT_EQ(p.plays(2), 0);
    p.advance(at(20));
    p.advance(at(21));
    EXPECT_EQ(queueOf(p), (QList<qint64>{1, 2, 3})) << "card 1 is due again only 5 s after its new play";
}

} // namespace
