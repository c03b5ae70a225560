/*
 * Checks the learning path page model, which walks the chosen stack cards through ordered steps
 * for the learning language. openPath chooses cards 1 to 5, sets the language, copies the loaded
 * stack into the session cards and pushes the path page. openScreen then builds the model with a
 * fatal tester on its row model and opens it under the router's page key. Steps move on only when
 * a session of the step's own mode completes, and the step reached is stored as the resume point.
 * The page state survives a tab switch but not a pop.
 */
#include "features/learning_screens/learning_steps_model.h"

#include "features/product/current_course.h"
#include "features/learning_screens/learning_path.h"
#include "features/learning_screens/stack_path_fixture.h"
#include "navigation/route_table.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class LearningStepsModelTest : public StackPathTest {
protected:
    // Cards 1..5 chosen on the stack, the path page open above it.
    void openPath(const QString &language = QStringLiteral("en"), const QString &query = QString())
    {
        addNewCards(1, 10);
        chooseToLearn(1, 5);
        openApp();
        container->readNotifier(targetLanguageProvider).set(language);
        // The session cards are the stack as loaded, so their order is 5, 4, 3, 2, 1. This is the
        // order that the stored resume point and the first session card show later.
        auto cards = await(container->readFuture(learningStackProvider));
        container->readNotifier(sessionCardsProvider).set(cards);
        pathLocation = QStringLiteral("/stack/steps") + query;
        router()->pushPage(pathLocation);
    }
    // Key of the top page in branch 1. It is the key under which the path state of the page is
    // kept in learningPathPagesProvider.
    QString pageKey() { return QString::number(router()->branchStack(1).back().key); }
    LearningStepsModel &openScreen(bool resume)
    {
        model = std::make_unique<LearningStepsModel>(nullptr, container.get());
        tester = std::make_unique<QAbstractItemModelTester>(model->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // resume true starts from the stored step, while false starts a new path and stores its
        // first step.
        model->open(resume, pageKey());
        processEvents();
        return *model;
    }
    std::vector<QString> states()
    {
        std::vector<QString> out;
        for (const auto &r : model->rowModel()->rows())
            out.push_back(r.state);
        return out;
    }
    std::vector<QString> steps()
    {
        std::vector<QString> out;
        for (const auto &r : model->rowModel()->rows())
            out.push_back(r.step);
        return out;
    }
    std::optional<LearningResume> stored() { return decodeLearningResume(localParam(settings_keys::learningResume)); }
    void storeResume(LearningStep step)
    {
        // The resume point always holds cards 1, 2 and 3. Only the step varies.
        setLocalParam(settings_keys::learningResume, encodeLearningResume(LearningResume{{1, 2, 3}, step}));
    }

    void TearDown() override
    {
        tester.reset();
        model.reset();
        StackPathTest::TearDown();
    }

    QString pathLocation;
    std::unique_ptr<LearningStepsModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST(LearningPathSteps, ResumedAndNextSteps)
{
    // Arabic has no write step, so a stored write resumes at evaluate and memorize is followed by
    // evaluate. stepAfter for write, which is missing from the Arabic list, gives listenRepeat.
    const std::vector<LearningStep> all = learningStepsFor(QStringLiteral("en"));
    const std::vector<LearningStep> arabic = learningStepsFor(QStringLiteral("ar"));
    EXPECT_EQ(resumedStep(all, LearningStep::write), LearningStep::write);
    EXPECT_EQ(resumedStep(arabic, LearningStep::write), LearningStep::evaluate);
    EXPECT_EQ(stepAfter(arabic, LearningStep::memorize), LearningStep::evaluate);
    EXPECT_EQ(stepAfter(all, LearningStep::memorize), LearningStep::write);
    EXPECT_EQ(stepAfter(arabic, LearningStep::write), LearningStep::listenRepeat);
}

TEST_F(LearningStepsModelTest, RowsFollowTheLearningLanguage)
{
    struct Case {
        const char *language;
        std::vector<QString> steps;
    };
    // Row 0 is the choice row with an empty step. English has four step rows and Arabic three,
    // without write.
    const Case cases[] = {
        {"en", {QString(), QStringLiteral("listenRepeat"), QStringLiteral("memorize"), QStringLiteral("write"), QStringLiteral("evaluate")}},
        {"ar", {QString(), QStringLiteral("listenRepeat"), QStringLiteral("memorize"), QStringLiteral("evaluate")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        tester.reset();
        model.reset();
        exec(QStringLiteral("DELETE FROM card_stat"));
        exec(QStringLiteral("DELETE FROM card"));
        openPath(QString::fromLatin1(c.language));
        openScreen(false);
        EXPECT_EQ(steps(), c.steps);
        // The choice row is done, the first step is current and every later row is to do. Only the
        // last row carries the goal icon.
        std::vector<QString> expected(c.steps.size(), QStringLiteral("todo"));
        expected[0] = QStringLiteral("done");
        expected[1] = QStringLiteral("current");
        EXPECT_EQ(states(), expected);
        EXPECT_EQ(model->rowModel()->rows().back().icon, QStringLiteral("qrc:/assets/icons/goal.svg"));
        EXPECT_TRUE(model->rowModel()->rows()[1].icon.isEmpty());
    }
}

TEST_F(LearningStepsModelTest, OpeningToResumeStartsAtTheStoredStepAndStoresNothing)
{
    struct Case {
        const char *language;
        std::optional<LearningStep> stored;
        LearningStep current;
    };
    // A stored step missing from the language moves on to the next step, and with nothing stored
    // the path starts at listenRepeat.
    const Case cases[] = {
        {"en", LearningStep::write, LearningStep::write},
        {"ar", LearningStep::write, LearningStep::evaluate}, // no writing: the next step
        {"en", LearningStep::memorize, LearningStep::memorize},
        {"en", std::nullopt, LearningStep::listenRepeat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << (c.stored ? learningStepName(*c.stored).toStdString() : "none"));
        tester.reset();
        model.reset();
        exec(QStringLiteral("DELETE FROM card_stat"));
        exec(QStringLiteral("DELETE FROM card"));
        exec(QStringLiteral("DELETE FROM local_param WHERE name = ?"), {settings_keys::learningResume});
        if (c.stored)
            storeResume(*c.stored);
        openPath(QString::fromLatin1(c.language), QStringLiteral("?resume=1"));
        // Awaited so that the stored resume point is loaded before the model opens.
        await(container->readFuture(learningResumeProvider));
        const auto before = localParam(settings_keys::learningResume);
        openScreen(true);
        EXPECT_EQ(model->current(), c.current);
        // Opening to resume leaves the stored value exactly as it was.
        EXPECT_EQ(localParam(settings_keys::learningResume), before);
    }
}

TEST_F(LearningStepsModelTest, OpeningAfterTheStackStoresTheFirstStepWithTheChosenCards)
{
    openPath();
    openScreen(false);
    processUntil([&] { return stored().has_value(); });
    // The first step is stored together with the session cards in stack order.
    EXPECT_EQ(stored(), (LearningResume{{5, 4, 3, 2, 1}, LearningStep::listenRepeat}));
}

TEST_F(LearningStepsModelTest, ACompleteStepMovesThePathOnAndAnEarlyCloseDoesNot)
{
    openPath();
    auto &m = openScreen(false);

    m.next();
    processEvents();
    ASSERT_EQ(location(), QStringLiteral("/learn?mode=listen&stack=1"));
    // false leaves the session before its end, so the current step does not change.
    runSession(SessionMode::listenRepeat, false); // left before its end
    EXPECT_EQ(m.current(), LearningStep::listenRepeat);

    m.next();
    processEvents();
    // A complete session of the step's mode moves to memorize and stores it. Row 2 becomes
    // current, since row 0 is the choice row.
    runSession(SessionMode::listenRepeat);
    EXPECT_EQ(m.current(), LearningStep::memorize);
    processUntil([&] { return stored() && stored()->step == LearningStep::memorize; });
    EXPECT_EQ(stored()->step, LearningStep::memorize);
    EXPECT_EQ(states()[2], QStringLiteral("current"));

    // A session of another mode than the step's does not count.
    m.next();
    processEvents();
    ASSERT_EQ(location(), QStringLiteral("/learn?mode=memorize&stack=1"));
    runSession(SessionMode::write);
    EXPECT_EQ(m.current(), LearningStep::memorize);
}

TEST_F(LearningStepsModelTest, TheLearnPageOpensASessionOfTheChosenCards)
{
    openPath();
    auto &m = openScreen(false);
    m.next();
    processEvents();
    // The route hands the learn page its mode and "from the stack".
    const RouteMatch match = matchLocation(location());
    ASSERT_EQ(match.kind, RouteMatch::Kind::topLevel);
    EXPECT_EQ(match.pages.back().screen, QStringLiteral("LearnSessionScreen"));
    EXPECT_EQ(match.pages.back().args.value(QStringLiteral("mode")).toString(), QStringLiteral("listenRepeat"));
    EXPECT_TRUE(match.pages.back().args.value(QStringLiteral("fromStack")).toBool());

    // What the learn page starts with the chosen cards.
    auto &session = container->readNotifier(learningSessionProvider);
    // Started with the session cards, as the learn page does: five remain, and the first card is
    // 5.
    await(session.start(SessionMode::listenRepeat, container->readNotifier(sessionCardsProvider).cards()));
    const LearningSessionState &s = container->read(learningSessionProvider);
    EXPECT_EQ(s.remaining, 5);
    ASSERT_TRUE(s.current);
    EXPECT_EQ(s.current->card.id, 5); // listen and repeat keeps the stack's order
}

TEST_F(LearningStepsModelTest, TheEvaluationCompletesAfterGoingHomeWithoutThePage)
{
    storeResume(LearningStep::evaluate);
    openPath(QStringLiteral("en"), QStringLiteral("?resume=1"));
    await(container->readFuture(learningResumeProvider));
    auto &m = openScreen(true);
    ASSERT_EQ(m.current(), LearningStep::evaluate);

    // The last row with evaluate current opens the learn session and goes home. That removes the
    // path page, which resetting the model stands in for.
    m.activateRow(int(model->rowModel()->rows().size()) - 1);
    processEvents();
    EXPECT_EQ(location(), QStringLiteral("/learn?mode=learn&stack=1"));
    EXPECT_EQ(router()->shellPath(), QStringLiteral("/"));
    // Going home took the path page away.
    tester.reset();
    model.reset();

    // Completing the session with no page left still clears the stored and the provided resume
    // point, and cards 1 to 5 leave the stack.
    runSession(SessionMode::learnNewCards);
    processUntil([&] { return !localParam(settings_keys::learningResume); });
    EXPECT_FALSE(localParam(settings_keys::learningResume));
    EXPECT_FALSE(container->read(learningResumeProvider).valueOrNull() && *container->read(learningResumeProvider).valueOrNull());
    // The stack is read again: the evaluated cards are learnt and gone from it.
    const auto stack = await(container->readFuture(learningStackProvider));
    EXPECT_EQ(ids(stack), (std::vector<qint64>{6, 7, 8, 9, 10}));
}

TEST_F(LearningStepsModelTest, ALeftEvaluationKeepsTheResumePoint)
{
    storeResume(LearningStep::evaluate);
    openPath(QStringLiteral("en"), QStringLiteral("?resume=1"));
    await(container->readFuture(learningResumeProvider));
    auto &m = openScreen(true);
    m.next();
    processEvents();
    // Leaving the evaluation early keeps evaluate as the stored step.
    runSession(SessionMode::learnNewCards, false);
    EXPECT_EQ(stored()->step, LearningStep::evaluate);
}

TEST_F(LearningStepsModelTest, APageShownAgainInItsTabKeepsItsStep)
{
    openPath();
    auto &m = openScreen(false);
    m.next();
    processEvents();
    runSession(SessionMode::listenRepeat);
    ASSERT_EQ(m.current(), LearningStep::memorize);
    processUntil([&] { return stored() && stored()->step == LearningStep::memorize; });

    // Another tab, then back: the shell builds the page anew over the same router page.
    router()->switchBranch(2);
    const QString key = pageKey();
    model.reset();
    router()->switchBranch(1);
    auto &again = openScreen(false);
    processEvents();
    EXPECT_EQ(again.current(), LearningStep::memorize);
    EXPECT_EQ(stored()->step, LearningStep::memorize);

    // Once the page has left the router, a new path starts over.
    router()->pop();
    model.reset();
    EXPECT_TRUE(container->read(learningPathPagesProvider)->current.count(key) == 0);
}

TEST_F(LearningStepsModelTest, TheChoiceRowGoesBackToTheStack)
{
    openPath();
    auto &m = openScreen(false);
    // The choice row leads straight back to the stack.
    m.activateRow(0);
    EXPECT_EQ(location(), QStringLiteral("/stack"));
}

TEST_F(LearningStepsModelTest, TheMemoriseCoachNamesTheLearningLanguage)
{
    storeResume(LearningStep::memorize);
    openPath(QStringLiteral("de"), QStringLiteral("?resume=1"));
    await(container->readFuture(learningResumeProvider));
    auto &m = openScreen(true);
    ASSERT_EQ(m.current(), LearningStep::memorize);
    // The language placeholder must be filled in and the markup removed. Either the English or the
    // French name of German is accepted.
    EXPECT_FALSE(m.coachMessage().contains(QStringLiteral("originalLngName")));
    EXPECT_FALSE(m.coachMessage().contains(QLatin1Char('<')));
    EXPECT_TRUE(m.coachMessage().contains(QStringLiteral("German"), Qt::CaseInsensitive)
                || m.coachMessage().contains(QStringLiteral("allemand"), Qt::CaseInsensitive))
        << m.coachMessage().toStdString();
}

} // namespace
