/*
 * Checks DialogsRepository's queries over a category tree, DialogLine's reading of the card's
 * genre field, the mapping between route segments and modes, the avatar lookup, and the dialogue
 * providers. buildDialogs seeds the tree under home 180000 and is called by each test.
 * ProvidersAndProgress first reads the providers on an empty course and only then builds.
 */
#include "features/dialogs_screens/dialog_providers.h"

#include "features/exploration/exploration_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class DialogsTest : public ExplorationTest {
protected:
    // Not part of setup, so a test can read the providers before any dialogue exists.
    void buildDialogs()
    {
        const QString home = QStringLiteral("180000");
        // No type, no parent, priority 5: the root lists last among the three top-level entries.
        addCategory(QStringLiteral("190000"), std::nullopt, std::nullopt, 5);
        addCategory(QStringLiteral("dialog_top"), QStringLiteral("D"), home, 2);
        addCategory(QStringLiteral("dialog_folder"), QStringLiteral("F"), home, 1);
        // Only dialog_folder, dialog_top and 190000 are expected at top level. The dialogues under
        // bonus, pack and 190000, the one with no parent, and "other" all stay out.
        addCategory(QStringLiteral("dialog_bonus"), QStringLiteral("D"), QStringLiteral("bonus_130000"), 0);
        addCategory(QStringLiteral("dialog_pack"), QStringLiteral("D"), QStringLiteral("pack_1640679"), 0);
        addCategory(QStringLiteral("dialog_in_root"), QStringLiteral("D"), QStringLiteral("190000"), 0);
        addCategory(QStringLiteral("dialog_no_parent"), QStringLiteral("D"), std::nullopt, 0);
        addCategory(QStringLiteral("other"), QStringLiteral("D"), home, 0);
        // Children of the folder: with lines, a folder with a dialogue with lines, a folder with
        // lines only two levels down, an empty one.
        const QString folder = QStringLiteral("dialog_folder");
        // sub_c2 has a dialogue child with cards. sub_c3 has cards only two levels down, and
        // sub_c4 has none.
        addCategory(QStringLiteral("sub_c1"), QStringLiteral("D"), folder, 3);
        addCategory(QStringLiteral("sub_c2"), QStringLiteral("F"), folder, 2);
        addCategory(QStringLiteral("sub_g1"), QStringLiteral("D"), QStringLiteral("sub_c2"), 1);
        addCategory(QStringLiteral("sub_c3"), QStringLiteral("F"), folder, 1);
        addCategory(QStringLiteral("sub_g2"), QStringLiteral("F"), QStringLiteral("sub_c3"), 1);
        addCategory(QStringLiteral("sub_gg"), QStringLiteral("D"), QStringLiteral("sub_g2"), 1);
        addCategory(QStringLiteral("sub_c4"), QStringLiteral("D"), folder, 0);

        const QString c1 = QStringLiteral("sub_c1");
        // Fields used by the ordering check: level comes third and row last.
        addCard({101, c1, 2, QStringLiteral("Bonjour"), QStringLiteral("Hello"), {}, {}, QStringLiteral("left speaker1"), {}, 1});
        addCard({102, c1, std::nullopt, QStringLiteral("Salut"), QStringLiteral("Hi"), {}, {}, QStringLiteral("right speaker2"), {}, 2});
        addCard({103, c1, 1, QStringLiteral("Le soir tombe"), QStringLiteral("Night falls"), {}, {}, QStringLiteral(" comment "), {}, 2});
        addCard({100, c1, 1, QStringLiteral("Ça va ?"), QStringLiteral("How are you?"), {}, {}, std::nullopt, {}, 3});
        addCard({104, c1, 0, QStringLiteral("Oui"), QStringLiteral("Yes"), {}, {}, QStringLiteral("left"), {}, 2});
        addCard({110, QStringLiteral("sub_g1"), 1, QStringLiteral("x"), QStringLiteral("x")});
        addCard({111, QStringLiteral("sub_gg"), 1, QStringLiteral("y"), QStringLiteral("y")});
        // The stat on card 101 is why the first line carries toLearn.
        addStats({stat(101, tstate::toLearn)});
    }
};

TEST_F(DialogsTest, DialogueListAndChildren)
{
    buildDialogs();
    DialogsRepository repo(db);
    // The root, then the top-level dialogues and folders by priority. dialog_no_parent is left
    // out: the statement's `father_cat_id != ...` is not true for NULL.
    EXPECT_EQ(idsOf(wait(repo.getDialogs())), (QStringList{"dialog_folder", "dialog_top", "190000"}));
    // Priority 2 puts sub_c2 ahead of sub_c1 (3). sub_c2 counts only because its direct child
    // sub_g1 has cards.
    EXPECT_EQ(idsOf(wait(repo.getDialogChildren(QStringLiteral("dialog_folder")))), (QStringList{"sub_c2", "sub_c1"}))
        << "only children with cards or with a direct child that has cards";
    EXPECT_TRUE(wait(repo.getDialogChildren(QStringLiteral("sub_c4"))).empty());
}

TEST_F(DialogsTest, LinesInSpeakingOrder)
{
    buildDialogs();
    DialogsRepository repo(db);
    const auto lines = wait(repo.getDialogLines(QStringLiteral("sub_c1")));
    QList<qint64> ids;
    for (const auto &line : lines)
        ids.append(line.card.card.id);
    // By row, then level (none as 0), then id.
    EXPECT_EQ(ids, (QList<qint64>{101, 102, 104, 103, 100}));
    EXPECT_EQ(lines[0].card.tState, tstate::toLearn);
    EXPECT_EQ(lines[0].persona(), QStringLiteral("speaker1"));
    EXPECT_TRUE(lines[1].isRight());
    // lines[3] is card 103, whose genre " comment " marks a comment despite the spaces.
    EXPECT_TRUE(lines[3].isComment());
    EXPECT_FALSE(lines[4].isRight()) << "no genre: a left-hand line";
    EXPECT_EQ(lines[4].persona(), std::nullopt);
}

// The cases pin down how a genre reads. Lowercase "right" marks the right side while "Right" does
// not, and "brighton" also counts as right. Runs of spaces and tabs collapse to one, and an empty
// or null genre gives nothing.
TEST(DialogLineTest, GenreWords)
{
    struct Case {
        std::optional<QString> genre;
        bool right;
        bool comment;
        std::optional<QString> persona;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("right speaker2"), true, false, QStringLiteral("speaker2")},
        {QStringLiteral("  comment  "), false, true, std::nullopt},
        {QStringLiteral("left"), false, false, std::nullopt},
        {QStringLiteral("Right speaker1"), false, false, QStringLiteral("Right speaker1")},
        {QStringLiteral("brighton"), true, false, QStringLiteral("brighton")},
        {QStringLiteral("left  old\tman "), false, false, QStringLiteral("old man")},
        {QStringLiteral("comment right"), true, false, QStringLiteral("comment")},
        {QString(), false, false, std::nullopt},
        {std::nullopt, false, false, std::nullopt},
    };
    for (const Case &c : cases) {
        DialogLine line;
        line.card.card.genre = c.genre;
        // Names the case in failure messages, using "null" when there is no genre.
        const std::string name = c.genre.value_or(QStringLiteral("null")).toStdString();
        EXPECT_EQ(line.isRight(), c.right) << name;
        EXPECT_EQ(line.isComment(), c.comment) << name;
        EXPECT_EQ(line.persona(), c.persona) << name;
    }
}

// Segments are matched case-sensitively: "audiotst", "audioTrad" and null all fall back to audio.
// Every mode's own segment maps back to it.
TEST(DialogLineTest, ModesAndSegments)
{
    const std::vector<std::pair<std::optional<QString>, DialogMode>> cases = {
        {QStringLiteral("audio"), DialogMode::audio},         {QStringLiteral("audioOST"), DialogMode::audioOst},
        {QStringLiteral("audioTST"), DialogMode::audioTrad},  {QStringLiteral("chooseCard"), DialogMode::chooseCard},
        {QStringLiteral("finished"), DialogMode::finished},   {QStringLiteral("audiotst"), DialogMode::audio},
        {QStringLiteral("audioTrad"), DialogMode::audio},     {std::nullopt, DialogMode::audio},
    };
    for (const auto &[segment, mode] : cases)
        EXPECT_EQ(dialogModeFromSegment(segment), mode) << segment.value_or("null").toStdString();
    for (DialogMode mode : {DialogMode::audio, DialogMode::audioOst, DialogMode::audioTrad, DialogMode::chooseCard, DialogMode::finished})
        EXPECT_EQ(dialogModeFromSegment(routeSegment(mode)), mode);
}

// A single known name, trimmed, gives an asset. Two names or an unknown one give none. Note the
// right flag true gives the _left picture here.
TEST(DialogLineTest, PersonaAvatars)
{
    struct Case {
        std::optional<QString> persona;
        bool right;
        std::optional<QString> asset;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Women"), false, QStringLiteral("assets/dialog/woman_right.png")},
        {QStringLiteral("man"), true, QStringLiteral("assets/dialog/man_left.png")},
        {QStringLiteral("Tommy"), false, QStringLiteral("assets/dialog/tom_right.png")},
        {QStringLiteral(" Anna"), true, QStringLiteral("assets/dialog/anna_left.png")},
        {QStringLiteral("Lucy"), false, QStringLiteral("assets/dialog/lucy_right.png")},
        {QStringLiteral("woman man"), false, std::nullopt},
        {QStringLiteral("robot"), false, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(personaAvatarAsset(c.persona, c.right), c.asset) << c.persona.value_or("null").toStdString();
}

// hasDialogsProvider keeps its false answer until it is invalidated after the build. The progress
// notifier's set() returns the whole updated map.
TEST_F(DialogsTest, ProvidersAndProgress)
{
    makeContainer();
    EXPECT_FALSE(await(container->readFuture(hasDialogsProvider)));
    buildDialogs();
    container->invalidate(hasDialogsProvider);
    EXPECT_TRUE(await(container->readFuture(hasDialogsProvider)));
    // Three top-level entries, sub_g1 under sub_c2, and the five lines of sub_c1.
    EXPECT_EQ(await(container->readFuture(dialogsListProvider)).size(), 3u);
    EXPECT_EQ(await(container->readFuture(dialogChildrenProvider(QStringLiteral("sub_c2")))).size(), 1u);
    EXPECT_EQ(await(container->readFuture(dialogLinesProvider(QStringLiteral("sub_c1")))).size(), 5u);

    auto &progress = container->readNotifier(dialogProgressProvider);
    EXPECT_TRUE(container->read(dialogProgressProvider).empty());
    int changes = 0;
    auto listening = container->listen(dialogProgressProvider, [&](const DialogProgressMap &) { ++changes; });
    progress.set(QStringLiteral("sub_c1"), DialogMode::audioOst);
    const DialogProgressMap after = progress.set(QStringLiteral("dialog_top"), DialogMode::finished);
    EXPECT_EQ(after, (DialogProgressMap{{"sub_c1", DialogMode::audioOst}, {"dialog_top", DialogMode::finished}}));
    EXPECT_EQ(container->read(dialogProgressProvider), after);
    processEvents();
    // Listener calls are delivered through the event loop, so they are counted only after
    // processing events, and the test asks for at least one.
    EXPECT_GE(changes, 1);
}

} // namespace
