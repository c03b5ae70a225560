/*
 * Checks the hands-free controller, which plays cards from a course as prompt, thinking pause,
 * answer and closing pause. Its count, mode and thinking time are kept as stored variables: read
 * with clamps, migrated from old local params, and written by setters. The fixture builds on a
 * real course database from `SessionTest`. It routes the audio controller through `HeldPlayback`,
 * whose sounds last until `finish()`, and installs `FakeTimers` on the session clock, so each test
 * steps playback and time by hand. Tests add cards first, then call `open()`, which keeps the
 * controller alive through a subscription as a screen would. The tests cover the controls (start,
 * pause, resume, previous, open settings), the end of the queue and disposal.
 */
#include "features/product/current_course.h"
#include "features/hands_free_screens/hands_free_controller.h"

#include "features/course_database/settings_repository.h"
#include "features/audio/audio_providers.h"
#include "features/hands_free_screens/hands_free_screen_model.h"
#include "features/progress/human_duration.h"
#include "features/learning_screens/session_fixture.h"
#include "features/localization/app_locale.h"
#include "support/audio_fakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tolva;

// The controller over a real course database, an audio controller whose sounds and speech
// last until the test ends them, and a clock and timers that move only when told.
class HandsFreeTest : public test::SessionTest {
protected:
    // The timers share the session's clock, so `clock->advance` and timer moves agree on elapsed
    // time.
    void SetUp() override
    {
        SessionTest::SetUp();
        timers = std::make_shared<FakeTimers>(clock);
        Timers::setInstance(timers);
    }
    void TearDown() override
    {
        // The subscription is closed before the base class tears down the container that owns the
        // controller.
        watching.close();
        Timers::setInstance(nullptr);
        SessionTest::TearDown();
    }

    // The container and the controller, kept alive as a screen keeps it; its settings loaded.
    HandsFreeController &open()
    {
        // The override captures its own reference to the held playback rather than the fixture.
        auto held = playback;
        // Every audio controller the container builds plays through the held playback and a fake
        // sound cache, with English sound paths.
        makeContainer(false, {audioControllerProvider.overrideWith([held](Ref &ref) {
            return std::make_shared<AudioController>(SoundLocator(QStringLiteral("en"), QStringLiteral("en")), held,
                                                     ref.watch(settingsRepositoryProvider), std::make_shared<test::FakeSoundCache>());
        })});
        // This listener keeps the controller alive. Closing it is what lets the container dispose
        // of the controller.
        watching = container->listen(handsFreeControllerProvider, [](const HandsFreeState &) {}, false);
        auto &controller = container->readNotifier(handsFreeControllerProvider);
        // Tests read count, mode and thinking time straight away, so the stored settings must be
        // loaded first.
        test::await(controller.settingsLoaded());
        language = container->read(translationLanguageProvider);
        return controller;
    }
    const HandsFreeState &state() { return container->read(handsFreeControllerProvider); }

    // Cards 1..n, learnt, due in id order.
    void addLearntCards(int n)
    {
        std::vector<test::CardSpec> cards;
        std::vector<test::StatSpec> stats;
        for (int id = 1; id <= n; ++id) {
            cards.push_back(test::card(id).original(QStringLiteral("w%1").arg(id)));
            stats.push_back(test::stat(id, tstate::passed).due(1000 + id));
        }
        addCards(cards);
        addStats(stats);
    }
    // The spoken translation of card `id` as `HeldPlayback` records it, in the language read in
    // `open()`.
    QString prompt(int id) const { return QStringLiteral("speak tw%1 %2").arg(id).arg(language); }
    static QString sound(int id) { return QStringLiteral("asset data/assets/sounds/en/sound/en_%1.mp3").arg(id); }

    void untilSounds(int count)
    {
        // Waits until exactly `count` sounds have been requested and one is still playing. On
        // timeout it prints every recorded call.
        ASSERT_TRUE(test::processUntil([&] { return playback->sounds().size() == count && playback->pending() == 1; }))
            << playback->calls.join(QLatin1Char('|')).toStdString();
    }
    void move(qint64 ms)
    {
        // Timer callbacks run only once events are processed.
        timers->advance(ms);
        test::processEvents();
    }
    // Plays one whole card from its prompt: prompt, thinking pause, answer, closing pause.
    void playCard(int soundsBefore)
    {
        // Assumes the default 5 s thinking time and a prompt that takes no clock time: prompt,
        // 5000 ms, answer, then the 1500 ms closing pause.
        untilSounds(soundsBefore + 1);
        playback->finish();
        test::processEvents();
        move(5000);
        untilSounds(soundsBefore + 2);
        playback->finish();
        test::processEvents();
        move(1500);
    }

    std::shared_ptr<FakeTimers> timers;
    std::shared_ptr<test::HeldPlayback> playback = std::make_shared<test::HeldPlayback>();
    ProviderSubscription watching;
    QString language;
};

TEST_F(HandsFreeTest, StoredSettingsAreReadClampedAndRounded)
{
    // `std::nullopt` leaves that variable unset.
    struct Case {
        std::optional<QString> count, mode, thinking;
        int wantCount;
        HandsFreeCardMode wantMode;
        int wantThinking;
    };
    // Count clamps to 2..200 and falls back to 50 when not a number. Mode 0, 1 and 2 map to new,
    // learnt and favourite, and 7 falls back to learnt. Thinking time is stored in milliseconds:
    // 4500 rounds to 5, 30000 clamps to 20, 200 becomes 1, and "x" falls back to 5.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, 50, HandsFreeCardMode::learnt, 5},
        {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4500"), 2, HandsFreeCardMode::newCards, 5},
        {QStringLiteral("500"), QStringLiteral("2"), QStringLiteral("30000"), 200, HandsFreeCardMode::favourite, 20},
        {QStringLiteral("abc"), QStringLiteral("7"), QStringLiteral("200"), 50, HandsFreeCardMode::learnt, 1},
        {QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("x"), 30, HandsFreeCardMode::learnt, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wantCount);
        // Clears the variables with the audio-mode- prefix, so one case's values don't reach the
        // next.
        exec(QStringLiteral("DELETE FROM variable WHERE name LIKE 'audio-mode-%'"));
        if (c.count)
            setVariable(hands_free_keys::cardCount, *c.count);
        if (c.mode)
            setVariable(hands_free_keys::cardMode, *c.mode);
        if (c.thinking)
            setVariable(hands_free_keys::thinkingTime, *c.thinking);
        open();
        EXPECT_EQ(state().cardCount, c.wantCount);
        EXPECT_EQ(state().cardMode, c.wantMode);
        EXPECT_EQ(state().thinkingSeconds, c.wantThinking);
        // Dropping the container makes the next `open()` build a controller that reads the
        // settings again.
        watching.close();
        container.reset();
    }
}

TEST_F(HandsFreeTest, LegacyLocalSettingsAreMigratedOnceIntoVariables)
{
    // Old local params: count 30, old mode code 2 and thinking time 4 in seconds.
    setLocalParam(hands_free_keys::cardCount, QStringLiteral("30"));
    setLocalParam(hands_free_keys::cardMode, QStringLiteral("2"));
    setLocalParam(hands_free_keys::thinkingTime, QStringLiteral("4"));
    open();
    EXPECT_EQ(state().cardCount, 30);
    EXPECT_EQ(state().cardMode, HandsFreeCardMode::newCards) << "old code 2 is the new cards";
    EXPECT_EQ(state().thinkingSeconds, 4);
    const auto settings = container->read(settingsRepositoryProvider);
    // Migration writes mode under its new code ("0") and thinking time in milliseconds ("4000").
    EXPECT_EQ(test::await(settings->getVariable(hands_free_keys::cardMode)), QStringLiteral("0"));
    EXPECT_EQ(test::await(settings->getVariable(hands_free_keys::thinkingTime)), QStringLiteral("4000"));
    EXPECT_EQ(localParam(hands_free_keys::cardMode), QStringLiteral("2")) << "the local value stays";
    watching.close();
    container.reset();

    // A variable that exists wins; an unknown old code is skipped.
    exec(QStringLiteral("DELETE FROM variable WHERE name LIKE 'audio-mode-%'"));
    setVariable(hands_free_keys::cardMode, QStringLiteral("1"));
    setLocalParam(hands_free_keys::cardMode, QStringLiteral("0"));
    // "soon" is not a number, so no thinking variable is written and the default of 5 s applies.
    setLocalParam(hands_free_keys::thinkingTime, QStringLiteral("soon"));
    open();
    EXPECT_EQ(state().cardMode, HandsFreeCardMode::learnt);
    EXPECT_EQ(state().thinkingSeconds, 5);
    EXPECT_EQ(test::await(container->read(settingsRepositoryProvider)->getVariable(hands_free_keys::thinkingTime)), std::nullopt);
}

TEST_F(HandsFreeTest, SettersStoreTheirValueAndUpdateTheState)
{
    auto &controller = open();
    // 500 is clamped to 200 in both the state and the stored variable. 3 s is stored as "3000".
    test::await(controller.setCardCount(500));
    test::await(controller.setCardMode(HandsFreeCardMode::favourite));
    test::await(controller.setThinkingSeconds(3));
    EXPECT_EQ(state().cardCount, 200);
    EXPECT_EQ(state().cardMode, HandsFreeCardMode::favourite);
    EXPECT_EQ(state().thinkingSeconds, 3);
    const auto settings = container->read(settingsRepositoryProvider);
    EXPECT_EQ(test::await(settings->getVariable(hands_free_keys::cardCount)), QStringLiteral("200"));
    EXPECT_EQ(test::await(settings->getVariable(hands_free_keys::cardMode)), QStringLiteral("2"));
    EXPECT_EQ(test::await(settings->getVariable(hands_free_keys::thinkingTime)), QStringLiteral("3000"));
}

TEST_F(HandsFreeTest, EachCardIsPromptThinkingPauseAnswerAndClosingPause)
{
    addLearntCards(2);
    auto &controller = open();
    startDetached(controller.start());
    EXPECT_TRUE(state().playing);
    untilSounds(1);
    EXPECT_EQ(playback->sounds(), QStringList{prompt(1)}) << "the translation is spoken in its own language";
    EXPECT_EQ(state().phase, HandsFreePhase::question);
    EXPECT_EQ(state().current->card.id, 1);
    EXPECT_FALSE(state().canPrevious);

    // A prompt of 3.2 s leaves 1.8 s of the 5 s thinking time.
    clock->advance(3200);
    playback->finish();
    test::processEvents();
    move(1799);
    EXPECT_EQ(state().phase, HandsFreePhase::question);
    move(1);
    untilSounds(2);
    EXPECT_EQ(state().phase, HandsFreePhase::answer);
    EXPECT_EQ(playback->sounds().last(), sound(1));
    playback->finish();
    test::processEvents();
    // The closing pause is 1500 ms. At 1499 ms the next prompt has not started.
    move(1499);
    EXPECT_EQ(playback->sounds().size(), 2) << "the closing pause";
    move(1);
    untilSounds(3);
    EXPECT_EQ(playback->sounds().last(), prompt(2));
    EXPECT_TRUE(state().canPrevious);
    // Two cards heard six times each make 12 plays, and one is done.
    EXPECT_DOUBLE_EQ(state().progress, 1.0 / 12.0) << "card 1 heard once of six times, card 2 not yet";

    // A prompt longer than the thinking time still gets one second.
    clock->advance(4500);
    playback->finish();
    test::processEvents();
    // Here 5000 − 4500 would leave 0.5 s, yet the answer waits a full 1000 ms.
    move(999);
    EXPECT_EQ(state().phase, HandsFreePhase::question);
    move(1);
    EXPECT_EQ(state().phase, HandsFreePhase::answer);
}

TEST_F(HandsFreeTest, TheTranslationIsSpokenInTheCoursesTranslationLanguageNotTheInterfaces)
{
    struct Case {
        const char *target, *ui, *voice;
    };
    // An English interface on an English course shows French translations.
    const Case cases[] = {{"en", "en", "fr"}, {"en", "de", "de"}, {"es", "en", "en"}, {"fr", "fr", "fr"}};
    addLearntCards(1);
    // `voice` is the language the translation must be spoken in for that course and interface.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.ui);
        auto &controller = open();
        // Both languages are changed after `open()` and before `start()`, so the choice is made
        // when playback begins.
        container->readNotifier(targetLanguageProvider).set(QString::fromLatin1(c.target));
        container->readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(c.ui)));
        const qsizetype before = playback->sounds().size();
        startDetached(controller.start());
        untilSounds(int(before) + 1);
        EXPECT_EQ(playback->sounds().last(), QStringLiteral("speak tw1 ") + QLatin1String(c.voice));
        watching.close();
        container.reset();
        // The disposed controller's prompt is still held. Ending it keeps the next round's sound
        // count clean.
        playback->finish();
        test::processEvents();
    }
}

TEST_F(HandsFreeTest, PauseDuringTheAnswerThenResumeStartsTheCardAgainFromItsPrompt)
{
    addLearntCards(2);
    auto &controller = open();
    startDetached(controller.start());
    untilSounds(1);
    playback->finish();
    test::processEvents();
    move(5000);
    untilSounds(2);
    ASSERT_EQ(state().phase, HandsFreePhase::answer);

    // Pausing cuts the answer at once, but keeps the card and phase for resume.
    test::await(controller.pause());
    EXPECT_FALSE(state().playing);
    EXPECT_EQ(state().phase, HandsFreePhase::answer) << "the phase and card stay";
    EXPECT_EQ(playback->pending(), 0) << "the answer was cut";
    move(10000);
    EXPECT_EQ(playback->sounds().size(), 2) << "the cancelled loop does nothing more";
    EXPECT_EQ(controller.playlist()->plays(1), 0) << "an interrupted card is not counted";

    // Resuming replays the card from its prompt; it does not continue the answer.
    startDetached(controller.resume());
    untilSounds(3);
    EXPECT_EQ(playback->sounds().last(), prompt(1));
    EXPECT_TRUE(state().playing);
}

TEST_F(HandsFreeTest, PreviousGoesBackOneCardAndOnlyTheNewLoopActs)
{
    addLearntCards(3);
    auto &controller = open();
    startDetached(controller.start());
    playCard(0);
    untilSounds(3);
    ASSERT_EQ(state().current->card.id, 2);
    // From card 2, previous goes back to card 1.
    startDetached(controller.previous());
    // The replaced loop's prompt ends late; it must not move on.
    playback->finish();
    untilSounds(4);
    EXPECT_EQ(playback->sounds().last(), prompt(1));
    EXPECT_EQ(state().current->card.id, 1);
    // Card 1 had been heard in full once, and going back leaves its play count at 0.
    EXPECT_EQ(controller.playlist()->plays(1), 0);
    move(20000);
    // 20 s pass with no further sound, because the new loop is still waiting on its own held
    // prompt.
    EXPECT_EQ(playback->sounds().size(), 4) << "one loop acts, and it waits for its prompt";
}

TEST_F(HandsFreeTest, OpenSettingsStopsPlaybackBeforeItCompletesAndAStartBuildsANewList)
{
    addLearntCards(2);
    auto &controller = open();
    startDetached(controller.start());
    playCard(0);
    untilSounds(3);
    // Once `openSettings` completes, the sound has been cut, the loop is stopped and no card is
    // current.
    test::await(controller.openSettings());
    EXPECT_EQ(playback->pending(), 0);
    EXPECT_FALSE(state().playing);
    EXPECT_EQ(state().phase, HandsFreePhase::settings);
    EXPECT_FALSE(state().current.has_value());
    move(20000);
    EXPECT_EQ(playback->sounds().size(), 3);

    // A card learnt since then is in the new list; progress starts again.
    addCards({test::card(3).original(QStringLiteral("w3"))});
    addStats({test::stat(3, tstate::passed).due(1000)});
    startDetached(controller.start());
    untilSounds(4);
    EXPECT_EQ(playback->sounds().last(), prompt(3));
    EXPECT_DOUBLE_EQ(state().progress, 0.0);
    // The new list holds all three learnt cards, including the one added after the first start.
    EXPECT_EQ(state().cards.size(), 3u);
}

TEST_F(HandsFreeTest, AModeWithoutCardsReturnsToTheSettingsWithTheMessage)
{
    addLearntCards(2);
    auto &controller = open();
    // No card is a favourite, so `start()` finds nothing to play.
    test::await(controller.setCardMode(HandsFreeCardMode::favourite));
    test::await(controller.start());
    EXPECT_TRUE(state().empty);
    EXPECT_FALSE(state().playing);
    EXPECT_EQ(state().phase, HandsFreePhase::settings);
    EXPECT_TRUE(playback->sounds().isEmpty());

    // A screen model on the same container reads the controller's empty, settings-phase state.
    HandsFreeScreenModel screen(nullptr, container.get());
    EXPECT_TRUE(screen.empty()) << "the settings panel shows the no-cards text";
    EXPECT_EQ(screen.phase(), QStringLiteral("settings"));
}

TEST_F(HandsFreeTest, NewCardsModePlaysTheCardsToLearnThenNeverSeenCards)
{
    std::vector<test::CardSpec> cards;
    // Twelve level-1 cards. Only 10 to 12 get stats, as cards to learn with increasing first-view
    // times.
    for (int id = 1; id <= 12; ++id)
        cards.push_back(test::card(id).level(1).original(QStringLiteral("w%1").arg(id)));
    addCards(cards);
    addStats({test::stat(10, tstate::toLearn).firstViewTime(1), test::stat(11, tstate::toLearn).firstViewTime(2),
              test::stat(12, tstate::toLearn).firstViewTime(3)});
    auto &controller = open();
    test::await(controller.setCardMode(HandsFreeCardMode::newCards));
    // With a count of 10, the three cards to learn are followed by seven never-seen cards.
    test::await(controller.setCardCount(10));
    startDetached(controller.start());
    untilSounds(1);
    const auto &chosen = state().cards;
    ASSERT_EQ(chosen.size(), 10u);
    QSet<qint64> first;
    // Compared as a set: the order among the first three is not checked.
    for (int i = 0; i < 3; ++i)
        first.insert(chosen[std::size_t(i)].card.id);
    EXPECT_EQ(first, (QSet<qint64>{10, 11, 12})) << "the cards to learn come first";
    for (std::size_t i = 3; i < chosen.size(); ++i)
        EXPECT_FALSE(chosen[i].hasStatRow()) << "then never-seen cards";
}

TEST_F(HandsFreeTest, AReversedCardPromptsWithItsSoundAndAnswersWithItsTranslation)
{
    addLearntCards(1);
    // Reverse learning from level 0 makes this card play reversed.
    setVariable(QStringLiteral("reverseLearningEnabled"), QStringLiteral("true"));
    setVariable(QStringLiteral("changeDirectionFromLevel"), QStringLiteral("0"));
    auto &controller = open();
    startDetached(controller.start());
    untilSounds(1);
    EXPECT_EQ(playback->sounds().last(), sound(1));
    playback->finish();
    test::processEvents();
    move(5000);
    untilSounds(2);
    EXPECT_EQ(playback->sounds().last(), prompt(1));
}

TEST_F(HandsFreeTest, TheEndOfTheQueueReturnsToTheSettingsWithFullProgress)
{
    addLearntCards(1);
    auto &controller = open();
    test::await(controller.setCardMode(HandsFreeCardMode::newCards));
    exec(QStringLiteral("UPDATE card_stat SET tState = -11"));
    startDetached(controller.start());
    // One card is played once: no revision was pending when it was taken.
    playCard(0);
    // Playback must end by itself once the only card has been played.
    ASSERT_TRUE(test::processUntil([&] { return !state().playing; }));
    EXPECT_EQ(state().phase, HandsFreePhase::settings);
    // One play of the single card is the whole list, so progress reaches 1.0.
    EXPECT_DOUBLE_EQ(state().progress, 1.0);
    EXPECT_FALSE(state().canPrevious);
    EXPECT_TRUE(state().current.has_value()) << "the last card stays";
}

TEST_F(HandsFreeTest, DisposalEndsTheLoopAndStopsTheSound)
{
    addLearntCards(2);
    auto &controller = open();
    startDetached(controller.start());
    untilSounds(1);
    // Closing the only listener and flushing lets the container dispose of the controller.
    watching.close();
    container->flush();
    test::processEvents();
    EXPECT_EQ(playback->pending(), 0);
    move(20000);
    EXPECT_EQ(playback->sounds().size(), 1);
}

TEST(HandsFreeUnitWordTest, PicksTheFormByCount)
{
    // "(s)" adds its suffix for counts other than 0 and 1. "(a|b)" picks between alternatives. A
    // unit without parentheses comes back unchanged.
    EXPECT_EQ(accordUnit(1, QStringLiteral("second(s)")), QStringLiteral("second"));
    EXPECT_EQ(accordUnit(0, QStringLiteral("second(s)")), QStringLiteral("second"));
    EXPECT_EQ(accordUnit(2, QStringLiteral("second(s)")), QStringLiteral("seconds"));
    EXPECT_EQ(accordUnit(5, QStringLiteral("d(zień|ni)")), QStringLiteral("dni"));
    EXPECT_EQ(accordUnit(1, QStringLiteral("d(zień|ni)")), QStringLiteral("dzień"));
    EXPECT_EQ(accordUnit(3, QStringLiteral("s")), QStringLiteral("s"));
}

} // namespace

// Opened before the start-up mounted the course (no database holder yet): the screen's load
// fails and says so; the process goes on, and its controls do nothing.
TEST(HandsFreeScreen, OpenedBeforeTheCourseIsMountedItFailsItsLoadNotTheProcess)
{
    // An empty container, with no course database.
    ProviderContainer unmounted;
    std::unique_ptr<HandsFreeScreenModel> model;
    EXPECT_NO_THROW(model = std::make_unique<HandsFreeScreenModel>(nullptr, &unmounted));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->loadFailed());
    EXPECT_TRUE(model->loadError());
    EXPECT_EQ(model->phase(), QStringLiteral("settings"));
    // Each control must be callable on the failed model without throwing.
    EXPECT_NO_THROW({
        model->mainAction();
        model->setCardCount(10);
        model->setThinkingSeconds(5);
        model->back();
    });
}
