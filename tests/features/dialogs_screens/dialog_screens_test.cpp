/*
 * Checks the dialogue pages: the list, the steps page, the playing screen, the step labels and the
 * lines model behind the screen. The fixture seeds one folder, 190000, holding dialog_cafe with
 * cards 501 to 503 (502 already passed) and dialog_station with card 601. It routes all audio
 * through a HeldPlayback, so each sound stays pending until a test calls finish(). Most tests open
 * a model with route arguments, act on it, then check the router's location and the entry in
 * dialogProgressProvider. The last test drives DialogLinesModel alone, to see when setLines
 * updates rows in place and when it resets the model.
 */
#include "features/dialogs_screens/dialog_navigation.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/dialogs_screens/dialog_screen_models.h"

#include "features/product/current_course.h"
#include "features/audio/audio_providers.h"
#include "features/learning_screens/stack_path_fixture.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "l10n/app_localizations_provider.h"
#include "support/audio_fakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace tolva;

// The dialogue pages over a real course with one folder and two dialogues, the router's gate
// open, and sounds that last until the test ends them.
class DialogScreensTest : public test::StackPathTest {
protected:
    // Builds the fixture: the base setup, fake timers, category rows, cards, one stat, then
    // openApp with an audio controller that plays through the held playback.
    void SetUp() override
    {
        StackPathTest::SetUp();
        // The fake timers become the process-wide instance before openApp. TearDown puts nullptr
        // back, so no later test sees this fixture's timers.
        Timers::setInstance(timers);
        // Inserts one category row named "Name " plus its id. Type F is the folder and D a
        // dialogue, as the fixture's description says.
        auto cat = [this](const QString &id, const QString &type, const QString &father, int priority) {
            exec(QStringLiteral("INSERT INTO category (id, name, type, father_cat_id, priority) VALUES (?, ?, ?, ?, ?)"),
                 {id, QStringLiteral("Name ") + id, type, father, priority});
        };
        // Priority decides the order in the lists: dialog_cafe (1) comes before dialog_station
        // (2), so row 0 of the folder list is dialog_cafe.
        cat(QStringLiteral("190000"), QStringLiteral("F"), QStringLiteral("root"), 1);
        cat(QStringLiteral("dialog_cafe"), QStringLiteral("D"), QStringLiteral("190000"), 1);
        cat(QStringLiteral("dialog_station"), QStringLiteral("D"), QStringLiteral("190000"), 2);
        // Each cafe card takes its id as its row and "l" plus its id as its original. The screen
        // test later expects bubbles "tl501" to "tl503".
        std::vector<test::CardSpec> lines;
        for (int id = 501; id <= 503; ++id)
            lines.push_back(test::card(id).category(QStringLiteral("dialog_cafe")).row(id).original(QStringLiteral("l%1").arg(id)));
        lines.push_back(test::card(601).category(QStringLiteral("dialog_station")).row(1));
        addCards(lines);
        // Card 502 is row 1 of dialog_cafe. Passing it here is why the state-button test expects
        // that row to read "learnt".
        addStats({test::stat(502, tstate::passed)});
        // The lambda captures this shared pointer by value rather than the fixture, so the
        // controller it builds keeps the playback alive.
        auto held = playback;
        openApp({audioControllerProvider.overrideWith([held](Ref &ref) {
            // Sound file names follow this locator; the state-button test expects "en_503.mp3"
            // when it plays card 503.
            return std::make_shared<AudioController>(SoundLocator(QStringLiteral("en"), QStringLiteral("en")), held,
                                                     ref.watch(settingsRepositoryProvider), std::make_shared<test::FakeSoundCache>());
        })});
    }
    void TearDown() override
    {
        Timers::setInstance(nullptr);
        StackPathTest::TearDown();
    }
    // Reads one dialogue's saved step. A missing entry gives DialogMode(-1), which no test
    // expects, so a missing entry fails the comparison instead of passing as a default.
    DialogMode progressOf(const QString &id)
    {
        const auto &map = container->read(dialogProgressProvider);
        const auto it = map.find(id);
        return it == map.end() ? DialogMode(-1) : it->second;
    }
    // Builds the route arguments that the models' open() takes: dialogue id, step segment and the
    // first flag, which defaults to false.
    QVariantMap args(const QString &id, const QString &step, bool first = false)
    {
        return {{QStringLiteral("dialogId"), id}, {QStringLiteral("step"), step}, {QStringLiteral("first"), first}};
    }

    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<test::HeldPlayback> playback = std::make_shared<test::HeldPlayback>();
};

// Root list, then the folder list. Activating a dialogue starts it at step one whatever step was
// saved, and leaves the steps page under the play page.
TEST_F(DialogScreensTest, TheListOpensFoldersAndStartsADialogueAtStepOneWhateverItReached)
{
    DialogListModel root(nullptr, container.get());
    root.open({});
    ASSERT_TRUE(test::processUntil([&] { return root.rowModel()->rowCount() == 1; }));
    root.activate(0);
    EXPECT_EQ(location(), QStringLiteral("/dialogs/container/190000"));

    DialogListModel folder(nullptr, container.get());
    folder.open({{QStringLiteral("containerId"), QStringLiteral("190000")}, {QStringLiteral("title"), QStringLiteral("Name 190000")}});
    ASSERT_TRUE(test::processUntil([&] { return folder.rowModel()->rowCount() == 2; }));
    EXPECT_EQ(folder.title(), QStringLiteral("Name 190000"));
    // Saved progress is set to chooseCard before activation, so the later check shows activation
    // overwrote it with audio.
    container->readNotifier(dialogProgressProvider).set(QStringLiteral("dialog_cafe"), DialogMode::chooseCard);
    folder.activate(0);
    EXPECT_EQ(progressOf(QStringLiteral("dialog_cafe")), DialogMode::audio);
    EXPECT_EQ(location(), QStringLiteral("/dialogs/dialog_cafe/play/audio"));
    router()->pop();
    EXPECT_EQ(location(), QStringLiteral("/dialogs/dialog_cafe/steps/audio")) << "the steps page lies under the first step";
}

// The steps page takes its current step from saved progress and falls back to the route's step
// when there is none. Its rows and button follow that step.
TEST_F(DialogScreensTest, TheStepsPageFollowsTheProgressAndItsButtonContinuesOrFinishes)
{
    DialogStepsModel steps(nullptr, container.get());
    steps.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("audioOst")));
    EXPECT_EQ(steps.current(), DialogMode::audioOst) << "no progress entry: the route's step";
    EXPECT_EQ(steps.rowModel()->rows()[0].state, QStringLiteral("done"));
    EXPECT_EQ(steps.rowModel()->rows()[1].state, QStringLiteral("current"));
    EXPECT_EQ(steps.rowModel()->rows()[3].state, QStringLiteral("todo"));
    const auto texts = container->read(appLocalizationsProvider);
    EXPECT_EQ(steps.buttonLabel(), texts->message(QStringLiteral("dialogContinueStep"), {2}));

    container->readNotifier(dialogProgressProvider).set(QStringLiteral("dialog_cafe"), DialogMode::audioTrad);
    test::processEvents();
    EXPECT_EQ(steps.current(), DialogMode::audioTrad);
    // Activating any row, even on a later saved step, resets progress to audio and opens the play
    // page at step one.
    steps.activateRow(0);
    EXPECT_EQ(location(), QStringLiteral("/dialogs/dialog_cafe/play/audio")) << "any step plays again";
    EXPECT_EQ(progressOf(QStringLiteral("dialog_cafe")), DialogMode::audio);

    container->readNotifier(dialogProgressProvider).set(QStringLiteral("dialog_cafe"), DialogMode::finished);
    test::processEvents();
    EXPECT_EQ(steps.buttonLabel(), texts->message(QStringLiteral("done")));
    // Once progress is finished, the button reads "done" and next() leaves the dialogue.
    steps.next();
    // A finished dialogue goes back to where it was opened: here the fixture's learning stack.
    EXPECT_EQ(location(), QStringLiteral("/stack"));
}

// The language-free helper names the original language on the audioOst step and the translation
// language on the audioTrad step. The overload that takes the steps model reads both languages
// from the providers.
TEST_F(DialogScreensTest, StepLabelsNameTheLanguages)
{
    const auto texts = container->read(appLocalizationsProvider);
    for (DialogMode mode : {DialogMode::audioOst, DialogMode::audioTrad}) {
        const QString label = dialogStepLabel(*texts, QStringLiteral("en"), QStringLiteral("fr"), mode);
        EXPECT_FALSE(label.contains(QLatin1Char('<'))) << label.toStdString();
        EXPECT_TRUE(label.endsWith(QLatin1Char(' ') + languageLabel(*texts, mode == DialogMode::audioOst ? QStringLiteral("en") : QStringLiteral("fr"))))
            << label.toStdString();
    }
    EXPECT_EQ(dialogStepLabel(*texts, QStringLiteral("en"), QStringLiteral("fr"), DialogMode::finished),
              texts->message(QStringLiteral("dialogStep4")));

    // The subtitles are the translations: with an English interface on an English course they
    // are French, and the step says so.
    struct Case {
        // Course language, interface locale, and the language the audioTrad label is expected to
        // name.
        const char *target, *ui, *subtitles;
    };
    // Never opened. It only gives the label overload access to the container's current language
    // providers.
    const DialogStepsModel steps(nullptr, container.get());
    // Following these three cases: an interface language other than the course's is named, and an
    // English interface on an English course names French.
    for (const Case &c : {Case{"en", "en", "fr"}, Case{"en", "de", "de"}, Case{"es", "en", "en"}}) {
        SCOPED_TRACE(std::string(c.target) + " " + c.ui);
        container->readNotifier(targetLanguageProvider).set(QString::fromLatin1(c.target));
        container->readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(c.ui)));
        const auto shown = container->read(appLocalizationsProvider);
        const QString label = dialogStepLabel(steps, DialogMode::audioTrad);
        EXPECT_TRUE(label.endsWith(QLatin1Char(' ') + languageLabel(*shown, QString::fromLatin1(c.subtitles)))) << label.toStdString();
    }
}

// The translation step plays each line in turn. After the last one, the screen switches to
// choosing cards without changing the route.
TEST_F(DialogScreensTest, AdvancingFromTheLastListeningStepShowsTheCardsOnTheSamePage)
{
    router()->go(QStringLiteral("/dialogs/dialog_cafe/play/audioTST"));
    DialogScreenModel screen(nullptr, container.get());
    screen.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("audioTrad")));
    auto *player = screen.player();
    for (int i = 1; i <= 3; ++i) {
        // Line i counts as playing once i sounds have been requested and exactly one is still
        // pending. Finishing it lets the next line start.
        ASSERT_TRUE(test::processUntil([&] { return playback->sounds().size() == i && playback->pending() == 1; }));
        EXPECT_EQ(screen.currentLine().value(QStringLiteral("bubble")).toString(),
                  QStringLiteral("tl%1").arg(500 + i)) << "the translation step shows the translation";
        playback->finish();
    }
    ASSERT_TRUE(test::processUntil([&] { return player->finished(); }));
    // The switch to cards only shows after the fake clock moves, so the timers are advanced before
    // chooseCard() is checked.
    timers->advance(10000);
    test::processEvents();
    EXPECT_TRUE(screen.chooseCard());
    EXPECT_EQ(progressOf(QStringLiteral("dialog_cafe")), DialogMode::chooseCard);
    EXPECT_EQ(location(), QStringLiteral("/dialogs/dialog_cafe/play/audioTST")) << "the route stays";
}

// chooseCard and finished both count as step 4, so a dialogue opened straight at "finished" reads
// 4 of 4 rather than a fifth step.
TEST_F(DialogScreensTest, AFinishedDialogueOpenedByItsAddressIsAtStepFourOfFour)
{
    router()->go(QStringLiteral("/dialogs/dialog_cafe/play/finished"));
    DialogScreenModel screen(nullptr, container.get());
    screen.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("finished")));
    const auto texts = container->read(appLocalizationsProvider);
    EXPECT_EQ(screen.stepProgressText(), texts->message(QStringLiteral("dialogStepProgress"), {4}));
    EXPECT_EQ(screen.handoffDone(), texts->message(QStringLiteral("dialogHandoffDone"), {4}));
    const std::pair<DialogMode, int> numbers[] = {{DialogMode::audio, 1},      {DialogMode::audioOst, 2}, {DialogMode::audioTrad, 3},
                                                  {DialogMode::chooseCard, 4}, {DialogMode::finished, 4}};
    for (const auto &[mode, number] : numbers)
        EXPECT_EQ(dialogStepNumber(mode), number) << int(mode);
}

// The genre words "man" and "Women" are translated into the interface language, while the name
// "Anna" is kept. A locale change is applied to rows already shown.
TEST_F(DialogScreensTest, PassersByAreNamedInTheInterfaceLanguageAndCharactersKeepTheirNames)
{
    exec(QStringLiteral("UPDATE card SET genre = ? WHERE id = ?"), {QStringLiteral("man"), 501});
    exec(QStringLiteral("UPDATE card SET genre = ? WHERE id = ?"), {QStringLiteral("right Women"), 502});
    exec(QStringLiteral("UPDATE card SET genre = ? WHERE id = ?"), {QStringLiteral("right Anna"), 503});
    container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
    DialogScreenModel screen(nullptr, container.get());
    screen.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("chooseCard")));
    auto *lines = screen.lineModel();
    ASSERT_TRUE(test::processUntil([&] { return lines->rowCount() == 3; }));
    const auto personaOf = [&](int row) { return lines->data(lines->index(row), DialogLinesModel::PersonaRole).toString(); };
    EXPECT_EQ(personaOf(0), QStringLiteral("Homme"));
    EXPECT_EQ(personaOf(1), QStringLiteral("Femme"));
    EXPECT_EQ(personaOf(2), QStringLiteral("Anna"));
    // The avatar is chosen from the content's own word "man", not from the translated "Homme".
    EXPECT_TRUE(lines->data(lines->index(0), DialogLinesModel::AvatarRole).toString().endsWith(QStringLiteral("man_right.png")))
        << "the picture still follows the content's word";
    container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    EXPECT_TRUE(test::processUntil([&] { return personaOf(0) == QStringLiteral("Mann"); })) << personaOf(0).toStdString();
}

// Rows cycle notChosen, toLearn, excluded and back to notChosen. Row 1 (card 502, seeded as
// passed) stays learnt when cycled. The card step plays sound only on request.
TEST_F(DialogScreensTest, TheStateButtonCyclesALineAndLeavesALearntLine)
{
    DialogScreenModel screen(nullptr, container.get());
    screen.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("chooseCard")));
    auto *lines = screen.lineModel();
    ASSERT_TRUE(test::processUntil([&] { return lines->rowCount() == 3; }));
    const auto stateOf = [&](int row) { return lines->data(lines->index(row), DialogLinesModel::LearnStateRole).toString(); };
    EXPECT_EQ(stateOf(0), QStringLiteral("notChosen"));
    screen.cycleState(0);
    ASSERT_TRUE(test::processUntil([&] { return stateOf(0) == QStringLiteral("toLearn"); }));
    screen.cycleState(0);
    ASSERT_TRUE(test::processUntil([&] { return stateOf(0) == QStringLiteral("excluded"); }));
    screen.cycleState(0);
    ASSERT_TRUE(test::processUntil([&] { return stateOf(0) == QStringLiteral("notChosen"); }));
    screen.cycleState(1);
    test::processEvents();
    // Waits for the lines provider to finish reloading after the cycle, so the row state read next
    // is the stored one and not a stale one.
    ASSERT_TRUE(test::processUntil([&] { return !container->read(dialogLinesProvider(QStringLiteral("dialog_cafe"))).isLoading(); }));
    EXPECT_EQ(stateOf(1), QStringLiteral("learnt"));
    EXPECT_TRUE(playback->sounds().isEmpty()) << "the card step plays nothing by itself";

    screen.playLine(2);
    ASSERT_TRUE(test::processUntil([&] { return playback->sounds().size() == 1; }));
    EXPECT_TRUE(playback->sounds().first().endsWith(QStringLiteral("en_503.mp3")));

    // Builds a stack of list, steps and play pages, so done() has a steps page to go back to.
    router()->go(QStringLiteral("/dialogs"));
    router()->pushPage(QStringLiteral("/dialogs/dialog_cafe/steps/chooseCard"));
    router()->pushPage(QStringLiteral("/dialogs/dialog_cafe/play/chooseCard"));
    screen.done();
    EXPECT_EQ(progressOf(QStringLiteral("dialog_cafe")), DialogMode::finished);
    EXPECT_EQ(location(), QStringLiteral("/dialogs/dialog_cafe/steps/chooseCard"));
}

// Stopping clears the pending sound and keeps the saved step. When the play page has nothing under
// it, the steps page for the same step replaces it.
TEST_F(DialogScreensTest, StopLeavesTheStepAndKeepsItsProgressOrReplacesThePageAlone)
{
    router()->go(QStringLiteral("/dialogs/dialog_cafe/play/audioOST"));
    // Pops every page so the play page is alone on its navigator.
    while (router()->pop()) {
    }
    // Alone on its navigator: the steps page of the same step replaces it.
    DialogScreenModel screen(nullptr, container.get());
    screen.open(args(QStringLiteral("dialog_cafe"), QStringLiteral("audioOst")));
    container->readNotifier(dialogProgressProvider).set(QStringLiteral("dialog_cafe"), DialogMode::audioOst);
    ASSERT_TRUE(test::processUntil([&] { return playback->pending() == 1; }));
    screen.stop();
    EXPECT_EQ(playback->pending(), 0);
    EXPECT_EQ(progressOf(QStringLiteral("dialog_cafe")), DialogMode::audioOst);
    EXPECT_TRUE(location().endsWith(QStringLiteral("/dialogs/dialog_cafe/steps/audioOST"))) << location().toStdString();
}

// Lines of the same cards in the same order change row by row; as many lines of other cards (a
// list of the same length) replace the rows, so no delegate keeps another line's state.
TEST(DialogLinesModelRows, UpdatesTheSameCardsInPlaceAndResetsForOtherCards)
{
    // Builds lines that carry only a card id and a tState, which is all the model compares here.
    const auto lines = [](std::initializer_list<std::pair<qint64, std::optional<qint64>>> specs) {
        std::vector<DialogLine> out;
        for (const auto &[id, tState] : specs) {
            DialogLine line;
            line.card.card.id = id;
            line.card.tState = tState;
            out.push_back(line);
        }
        return out;
    };
    struct Case {
        const char *name;
        std::vector<DialogLine> next;
        int resets;
        std::vector<int> changedRows;
    };
    // Every case starts from cards 1, 2, 3 with no state. Same ids in the same order give one
    // dataChanged per changed row. A different id or a different length gives one modelReset.
    const Case cases[] = {
        {"same cards, one state changed", lines({{1, std::nullopt}, {2, 1}, {3, std::nullopt}}), 0, {1}},
        {"same cards, nothing changed", lines({{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}}), 0, {}},
        {"other cards, same length", lines({{1, std::nullopt}, {7, std::nullopt}, {3, std::nullopt}}), 1, {}},
        {"one line more", lines({{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}}), 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogLinesModel model;
        model.setLines(lines({{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}}));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setLines(c.next);
        EXPECT_EQ(resets.count(), c.resets);
        std::vector<int> changed;
        // The first argument of each dataChanged signal is its top-left index. Its row is what is
        // compared with changedRows.
        for (const auto &args : changes)
            changed.push_back(args.at(0).toModelIndex().row());
        EXPECT_EQ(changed, c.changedRows);
        // Whether rows were updated in place or reset, the model ends up holding exactly the new
        // list.
        EXPECT_EQ(model.lines(), c.next);
    }
}

} // namespace
