/*
 * Checks the learning stack screen model against a database that the shared stack-path fixture
 * fills and reads back. Each fixture test adds cards, opens the app and builds the model through
 * openScreen. It then acts on the model and checks the result through the model's properties, the
 * rows of its card model, its signals, the router location and the stored card_stat and
 * local_param rows. A fatal QAbstractItemModelTester watches the card model of each screen, so any
 * inconsistent row or reset signal fails the test at once.
 */
#include "features/learning_screens/learning_stack_model.h"

#include "features/content/content_update.h"
#include "core/widgets/tolva_async_view.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"
#include "features/learning_screens/stack_path_fixture.h"
#include "core/routing/objective_choice_opener.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class LearningStackModelTest : public StackPathTest {
protected:
    // Replaces any earlier model, so a second call builds a new screen over the same database. It
    // returns only after the view has left the spinner and the opening task has finished, so
    // callers see loaded rows.
    LearningStackModel &openScreen()
    {
        model = std::make_unique<LearningStackModel>(nullptr, container.get());
        // Fatal mode makes a row signal that does not match the rows abort the test. TearDown
        // resets this tester before the model that hands out the card model.
        tester = std::make_unique<QAbstractItemModelTester>(model->cardModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        processUntil([&] { return model->shown() != TolvaAsyncViewState::Spinner; });
        await(model->opening());
        return *model;
    }
    std::vector<qint64> shownIds() { return ids(model->cards()); }
    std::optional<qint64> tState(qint64 id)
    {
        // Gives nullopt when the card has no card_stat row at all, and otherwise the column as it
        // is stored, which may itself be null.
        const auto rows = select(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = ?"), {id});
        return rows.empty() ? std::nullopt : rows.front().optInt(QStringLiteral("tState"));
    }
    // The level sheet asked last: its id and the levels it offers.
    QVariantMap openSheet(QSignalSpy &sheets)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void. The map is the first argument of the latest levelSheetRequested
        // emission.
        model->openLevelSheet();
        EXPECT_TRUE(processUntil([&] { return !sheets.isEmpty(); }));
        return sheets.takeLast().at(0).toMap();
    }

    void TearDown() override
    {
        // The tester goes first, then the model, and only then the fixture's own teardown.
        tester.reset();
        model.reset();
        StackPathTest::TearDown();
    }

    std::unique_ptr<LearningStackModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST(LearningStackFirstQuestion, KeepsTheFirstQuestionOrTheWholeTrimmedText)
{
    // The text is trimmed first. It is then cut just after its first '?', so a space before the
    // mark stays ("Trop facile ?"). Text without a '?' is returned whole but trimmed, and empty
    // text stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"Too easy? Too hard? Change it.", "Too easy?"},
        {"  Trop facile ? Trop dur ?", "Trop facile ?"},
        {"  No question here.  ", "No question here."},
        {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(firstQuestion(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

// Cards 1 to 20 are new and 11 and 12 are chosen. The stack shows the chosen cards first in
// descending id order, then new cards in id order, five rows in all, and the label carries the
// count.
TEST_F(LearningStackModelTest, LoadsTogglesAndAddsCardsRowByRow)
{
    addNewCards(1, 20);
    chooseToLearn(11, 12);
    openApp();
    auto &m = openScreen();
    ASSERT_EQ(m.shown(), TolvaAsyncViewState::Data);
    EXPECT_EQ(shownIds(), (std::vector<qint64>{12, 11, 1, 2, 3}));
    EXPECT_EQ(m.cardModel()->index(0).data(StackCardsModel::OriginalRole).toString(), QStringLiteral("w12"));
    EXPECT_TRUE(m.learnLabel().endsWith(QStringLiteral(" (5)"))) << m.learnLabel().toStdString();

    QSignalSpy resets(m.cardModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(m.cardModel(), &QAbstractItemModel::rowsRemoved);
    // Row 2 holds card 1 and row 0 holds card 12, so both are stored as noLearn. The selected
    // count drops from 5 to 3, while the rows stay in place.
    m.toggle(2);
    m.toggle(0);
    processUntil([&] { return tState(1) == tstate::noLearn && tState(12) == tstate::noLearn; });
    EXPECT_EQ(tState(1), tstate::noLearn);
    EXPECT_EQ(tState(12), tstate::noLearn);
    EXPECT_EQ(m.selectedCount(), 3);
    EXPECT_FALSE(m.cardModel()->index(2).data(StackCardsModel::SelectedRole).toBool());
    EXPECT_TRUE(m.learnLabel().endsWith(QStringLiteral(" (3)")));

    m.toggle(0); // ticked again: to learn
    processUntil([&] { return tState(12) == tstate::toLearn; });
    EXPECT_EQ(m.selectedCount(), 4);

    QSignalSpy inserted(m.cardModel(), &QAbstractItemModel::rowsInserted);
    // Adds five more rows, going from 5 to 10. They come in one rowsInserted signal, and no
    // modelReset is ever emitted during the whole test.
    m.moreCards();
    processUntil([&] { return m.cards().size() == 10; });
    ASSERT_EQ(m.cards().size(), 10u);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_TRUE(resets.isEmpty());
}

// Unticking rows 1 and 3 stores cards 2 and 4 as noLearn. Learn hands cards 1, 3 and 5 over in
// stack order and opens the path page.
TEST_F(LearningStackModelTest, LearnHandsTheTickedCardsInStackOrderAndReloadsOnReturn)
{
    addNewCards(1, 20);
    openApp();
    auto &m = openScreen();
    m.toggle(1);
    m.toggle(3);
    processUntil([&] { return tState(2) == tstate::noLearn && tState(4) == tstate::noLearn; });

    m.learn();
    processEvents();
    EXPECT_EQ(location(), QStringLiteral("/stack/steps"));
    EXPECT_EQ(ids(container->readNotifier(sessionCardsProvider).cards()), (std::vector<qint64>{1, 3, 5}));

    // Back from the path: the stack is read again, without the excluded cards.
    router()->pop();
    // When the stack is read again, the noLearn cards drop out, so cards 6 and 7 fill the stack
    // back up to five. All five come back ticked.
    processUntil([&] { return shownIds() == std::vector<qint64>{1, 3, 5, 6, 7}; });
    EXPECT_EQ(shownIds(), (std::vector<qint64>{1, 3, 5, 6, 7}));
    EXPECT_EQ(m.selectedCount(), 5);
}

// With every row unticked, learn neither navigates nor sets any session cards.
TEST_F(LearningStackModelTest, NothingTickedHandsNothingOver)
{
    addNewCards(1, 5);
    openApp();
    auto &m = openScreen();
    for (int row = 0; row < 5; ++row)
        m.toggle(row);
    processUntil([&] { return m.selectedCount() == 0; });
    m.learn();
    processEvents();
    EXPECT_EQ(location(), QStringLiteral("/stack"));
    EXPECT_TRUE(container->readNotifier(sessionCardsProvider).cards().empty());
}

// Cards 1 to 10 belong to level 1 and cards 31 to 40 to level 3, and the stored level is 1. So the
// Starter tile is current. Its description is stripped of markup and trimmed (' <b>First</b> words
// ' becomes "First words"), and its samples are its first seven words. A description of only
// spaces becomes empty.
TEST_F(LearningStackModelTest, ALevelTileChangesTheLevelOnceAndReloads)
{
    addNewCards(1, 10, 1);
    addNewCards(31, 40, 3);
    exec(QStringLiteral("INSERT INTO category (id, name, description, priority) VALUES "
                        "('level_1', 'Starter', ' <b>First</b> words ', 1), ('level_3', 'Travel', '  ', 3)"));
    openApp();
    await(container->read(settingsRepositoryProvider)->setLevel(1));
    auto &m = openScreen();
    QSignalSpy sheets(&m, &LearningStackModel::levelSheetRequested);
    QSignalSpy closes(&m, &LearningStackModel::levelSheetCloseRequested);
    QSignalSpy dialogs(&m, &LearningStackModel::dialogRequested);
    const QVariantMap sheet = openSheet(sheets);
    const int sheetId = sheet.value(QStringLiteral("sheetId")).toInt();
    const QVariantList levels = sheet.value(QStringLiteral("levels")).toList();
    ASSERT_EQ(levels.size(), 2);
    const QVariantMap starter = levels.at(0).toMap();
    EXPECT_TRUE(starter.value(QStringLiteral("current")).toBool());
    EXPECT_TRUE(starter.value(QStringLiteral("title")).toString().startsWith(QStringLiteral("Starter ")));
    EXPECT_EQ(starter.value(QStringLiteral("description")).toString(), QStringLiteral("First words"));
    EXPECT_EQ(starter.value(QStringLiteral("samples")).toString(), QStringLiteral("w1, w2, w3, w4, w5, w6, w7"));
    EXPECT_EQ(levels.at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Travel"));
    EXPECT_TRUE(levels.at(1).toMap().value(QStringLiteral("description")).toString().isEmpty());

    // Only the first choice for a sheet counts. The second tap adds no close, and the stored level
    // ends at 3.
    m.chooseLevel(sheetId, 3);
    m.chooseLevel(sheetId, 1); // a second tap before the sheet closed
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.at(0).at(0).toInt(), sheetId);
    await(m.lastWarning());
    // The stack is read again with the new level, so the new cards 31 to 35 replace cards 1 to 5.
    processUntil([&] { return shownIds().front() == 31; });
    EXPECT_EQ(shownIds(), (std::vector<qint64>{31, 32, 33, 34, 35}));
    EXPECT_EQ(await(container->read(settingsRepositoryProvider)->level()), 3);
    EXPECT_TRUE(dialogs.isEmpty()); // new cards came: no warning
}

// Cards 1 to 7 are chosen, so they fill the stack (7 to 3) and the level change cannot show. A
// single plain-text dialog names the stack size 5 and offers an OK button; its arguments 1 and 2
// are the text and the button.
TEST_F(LearningStackModelTest, ALevelChangeHiddenByChosenCardsWarnsWithTheStackSize)
{
    addNewCards(1, 10, 1);
    addNewCards(31, 40, 3);
    chooseToLearn(1, 7);
    openApp();
    auto &m = openScreen();
    QSignalSpy sheets(&m, &LearningStackModel::levelSheetRequested);
    QSignalSpy dialogs(&m, &LearningStackModel::dialogRequested);
    const int sheetId = openSheet(sheets).value(QStringLiteral("sheetId")).toInt();
    m.chooseLevel(sheetId, 3);
    await(m.lastWarning());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.at(0).at(1).toString().contains(QStringLiteral(" 5 "))) << dialogs.at(0).at(1).toString().toStdString();
    EXPECT_FALSE(dialogs.at(0).at(1).toString().contains(QLatin1Char('<')));
    EXPECT_EQ(dialogs.at(0).at(2).toString(), QStringLiteral("OK"));
    EXPECT_EQ(shownIds(), (std::vector<qint64>{7, 6, 5, 4, 3}));
}

TEST_F(LearningStackModelTest, TheObjectivePageReloadsOnlyWhenAnotherObjectiveWasStored)
{
    addNewCards(1, 10);
    auto answers = std::make_shared<std::vector<std::optional<bool>>>(std::vector<std::optional<bool>>{std::nullopt, true});
    auto asked = std::make_shared<int>(0);
    // Each ask returns the next answer and counts itself: first no choice, then another objective.
    // A third ask would make at() throw.
    openApp({objectiveChoiceOpenerProvider.overrideWithValue(ObjectiveChoiceOpener([answers, asked]() -> QCoro::Task<std::optional<bool>> {
        co_return answers->at(std::size_t((*asked)++));
    }))});
    auto &m = openScreen();
    QSignalSpy sheets(&m, &LearningStackModel::levelSheetRequested);
    QSignalSpy closes(&m, &LearningStackModel::levelSheetCloseRequested);
    const int sheetId = openSheet(sheets).value(QStringLiteral("sheetId")).toInt();

    // With no choice made, the sheet is not closed and stays usable for the next call.
    m.changeObjective(sheetId); // left without a choice: the sheet stays and answers again
    processEvents();
    EXPECT_EQ(*asked, 1);
    EXPECT_TRUE(closes.isEmpty());

    m.changeObjective(sheetId); // another objective stored
    processUntil([&] { return !closes.isEmpty(); });
    EXPECT_EQ(*asked, 2);
    // The sheet has already closed, so this choice adds no close. The stack provider ends at
    // generation 1, rebuilt exactly once.
    m.chooseLevel(sheetId, 2); // the sheet has acted
    EXPECT_EQ(closes.count(), 1);
    await(m.lastWarning());
    EXPECT_EQ(container->readNotifier(learningStackProvider).generation(), 1);
}

TEST_F(LearningStackModelTest, OffersToReviewFirstAndResetsTheQuotaBeforeTheReview)
{
    // quotaUsed marks the review quota as used before the screen opens, and due is how many cards
    // are overdue. answer is what the dialog receives, while asks and reviews are the expected
    // outcomes.
    struct Case {
        bool quotaUsed;
        int due;
        QVariant answer;
        bool asks;
        bool reviews;
        // No view listens: the offer is declined at once instead of waiting for ever.
        bool noView = false;
    };
    // The offer is made only when the quota is used and cards are due, and only a true answer
    // opens the review. Declining, a null answer, no due cards, an unused quota or no listening
    // view all leave the user on /stack.
    const Case cases[] = {
        {true, 2, true, true, true},
        {true, 2, false, true, false},
        {true, 2, QVariant(), true, false},
        {true, 0, true, false, false},
        {false, 2, true, false, false},
        {true, 2, QVariant(), false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "quota " << c.quotaUsed << " due " << c.due << " answer " << c.answer.toString().toStdString()
                                        << " no view " << c.noView);
        // The model and the card, stat and quota rows are cleared first, so each case starts
        // alone.
        model.reset();
        exec(QStringLiteral("DELETE FROM card_stat"));
        exec(QStringLiteral("DELETE FROM card"));
        exec(QStringLiteral("DELETE FROM local_param WHERE name = ?"), {settings_keys::reviewQuotaUsedAt});
        addNewCards(1, 10);
        std::vector<StatSpec> due;
        for (int id = 1; id <= c.due; ++id)
            due.push_back(stat(id, tstate::passed).due(double(clock->nowMs()) / 1000.0 - 86400));
        addStats(due);
        openApp();
        if (c.quotaUsed)
            await(container->readNotifier(reviewQuotaUsedProvider).markUsed());
        // Built directly rather than through openScreen, so the dialog can be answered before the
        // opening is awaited.
        model = std::make_unique<LearningStackModel>(nullptr, container.get());
        int dialogs = 0;
        if (!c.noView)
            QObject::connect(model.get(), &LearningStackModel::dialogRequested, [&dialogs] { ++dialogs; });
        if (c.asks) {
            ASSERT_TRUE(processUntil([&] { return dialogs > 0; }));
            model->answerDialog(c.answer);
        }
        await(model->opening());
        processEvents();
        EXPECT_EQ(dialogs, c.asks ? 1 : 0);
        EXPECT_EQ(location(), c.reviews ? QStringLiteral("/learn?mode=review") : QStringLiteral("/stack"));
        // The quota flag stays set only when it was used and no review ran, so a review resets it.
        EXPECT_EQ(container->read(reviewQuotaUsedProvider), c.quotaUsed && !c.reviews);
    }
}

// The first screen expands its options by itself and stores learnOptionsSeen as "1". A later
// screen reads that value and stays collapsed.
TEST_F(LearningStackModelTest, TheOptionsPanelOpensByItselfOnTheFirstVisitOnly)
{
    addNewCards(1, 10);
    openApp();
    auto &first = openScreen();
    processUntil([&] { return first.optionsExpanded(); });
    EXPECT_TRUE(first.optionsExpanded());
    EXPECT_EQ(localParam(settings_keys::learnOptionsSeen), QStringLiteral("1"));
    first.toggleOptions();
    EXPECT_FALSE(first.optionsExpanded());

    auto &second = openScreen();
    processEvents();
    EXPECT_FALSE(second.optionsExpanded());
}

// With no cards, the screen is both empty and missing content. Adding cards makes it read the
// stack again without being reopened.
TEST_F(LearningStackModelTest, AnEmptyCourseShowsMissingContentUntilCardsArrive)
{
    openApp();
    auto &m = openScreen();
    processUntil([&] { return m.missingContent(); });
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(m.missingContent());
    EXPECT_FALSE(m.missingContentText().isEmpty());

    // Content installed: the stack is read again at once.
    addNewCards(1, 10);
    processUntil([&] { return m.cards().size() == 5; });
    EXPECT_EQ(shownIds(), (std::vector<qint64>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(m.missingContent());
    EXPECT_FALSE(m.empty());
}

// Every card is passed or noLearn, so the stack is empty but the course has content. The screen
// shows the plain-text advice instead of the missing-content text.
TEST_F(LearningStackModelTest, AnEmptyStackOfACourseWithCardsShowsTheAdviceWithoutMarkup)
{
    addNewCards(1, 3);
    addStats({stat(1, tstate::passed), stat(2, tstate::noLearn), stat(3, tstate::passed)});
    openApp();
    auto &m = openScreen();
    processUntil([&] { return !container->read(courseHasContentProvider).isLoading(); });
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.missingContent());
    EXPECT_FALSE(m.emptyText().isEmpty());
    EXPECT_FALSE(m.emptyText().contains(QLatin1Char('<')));
}

} // namespace
