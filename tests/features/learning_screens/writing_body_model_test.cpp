/*
 * Tests the writing body model on top of a real write-mode learning session. The fixture adds one
 * card per answer, with ids from 1, then builds a container and keeps a listener on the session
 * provider. It loads those cards through the learning repository and starts the session in write
 * mode. The test then taps keys on the model's exercise by their text. It checks that the model
 * shows the session's card and that the last piece turns the card in the session state. It also
 * checks that only the first of several verdicts requests a swipe, and that finishing the answer
 * gives the next card a fresh exercise.
 */
#include "core/utils/text_graphemes.h"
#include "features/learning_screens/writing_body_model.h"

#include "design_system/tolva_haptics.h"
#include "features/learning_screens/session_fixture.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The writing body over a real write session: what it shows follows the session, a completed
// answer turns the session's card, and a verdict moves the practice list on once.
class WritingBodySessionTest : public tolva::test::SessionTest {
protected:
    tolva::LearningSession &startWriteSession(const std::vector<QString> &answers)
    {
        std::vector<tolva::test::CardSpec> specs;
        for (size_t i = 0; i < answers.size(); ++i)
            specs.push_back(tolva::test::card(qint64(i + 1)).original(answers[i]));
        addCards(specs);
        makeContainer();
        // The subscription is held in `screen` for the whole test, so the session provider has a
        // listener while the test runs.
        screen = container->listen(tolva::learningSessionProvider, [](const tolva::LearningSessionState &) {});
        auto &session = container->readNotifier(tolva::learningSessionProvider);
        const auto repo = container->read(tolva::learningRepositoryProvider);
        std::vector<tolva::LearningCard> cards;
        for (qint64 id = 1; id <= qint64(answers.size()); ++id)
            cards.push_back(*tolva::test::await(repo->findCard(id)));
        tolva::test::await(session.start(tolva::SessionMode::write, cards));
        return session;
    }
    const tolva::LearningSessionState &state() { return container->read(tolva::learningSessionProvider); }

    // Taps the free key with `text`.
    static void typeWritingPiece(tolva::WritingBodyModel &model, const QString &text)
    {
        // Taps the first unused key whose text matches; FAIL() ends only this helper, returning
        // early.
        const auto &keys = model.exercise()->exercise()->keys();
        for (int i = 0; i < int(keys.size()); ++i) {
            if (!keys[i].used && keys[i].text == text) {
                model.tapKey(i);
                return;
            }
        }
        FAIL() << "no free key " << text.toStdString();
    }

    tolva::ProviderSubscription screen;
};

TEST_F(WritingBodySessionTest, FollowsTheSessionAndAnswersOncePerCard)
{
    startWriteSession({QStringLiteral("dog"), QStringLiteral("cat")});
    tolva::WritingBodyModel model(nullptr, container.get());
    model.attach();
    tolva::test::processEvents();
    ASSERT_TRUE(model.hasCard());
    const qint64 first = model.cardId();
    const QString answer = model.back();
    ASSERT_TRUE(model.hasExercise());
    // The deck id is the card id with "#" and the card's position in the session, 0 for the first.
    EXPECT_EQ(model.deckCardId(), QStringLiteral("%1#0").arg(first));

    // The answer is typed one grapheme cluster at a time, matching the keys of a letters exercise.
    for (const QString &piece : tolva::graphemeClusters(answer))
        typeWritingPiece(model, piece);
    tolva::test::processEvents();
    EXPECT_TRUE(state().flipped) << "the last piece turns the card";
    EXPECT_TRUE(model.flipped());
    EXPECT_TRUE(model.exercise()->isCorrect());

    QSignalSpy swipes(&model, &tolva::WritingBodyModel::swipeRequested);
    // The second verdict must not add a swipe: one swipe per card.
    model.verdict(false);
    model.verdict(true);
    ASSERT_EQ(swipes.size(), 1);
    EXPECT_EQ(swipes.first().at(0).toInt(), 1);
    model.finishAnswer(false);
    tolva::test::processEvents();
    EXPECT_EQ(state().remaining, 1);
    EXPECT_NE(model.cardId(), first);
    EXPECT_EQ(model.deckCardId(), QStringLiteral("%1#1").arg(model.cardId()));
    // Both answers are three letters, so the next card's exercise has 3 blanks whichever card
    // comes first.
    EXPECT_EQ(model.exercise()->blanksRemaining(), 3) << "a new exercise for the next card";
    EXPECT_FALSE(model.flipped());
}

} // namespace
