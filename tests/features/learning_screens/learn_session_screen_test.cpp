// The learn page driven as a learner drives it: the real QML screen over a real course
// database, pressed button by button until the end view, then the database read back.

#include "core/analytics/analytics.h"
#include "features/product/course.h"
#include "core/state/provider_scope.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/course_database/settings_repository.h"
#include "core/utils/html_text.h"
#include "design_system/coach_mark.h"
#include "l10n/app_localizations_provider.h"
#include "features/attribution/attribution_service.h"
#include "features/audio/audio_providers.h"
#include "features/learning_screens/session_fixture.h"
#include "features/review_prompt/review_prompt_providers.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/qml_support.h"
#include "support/audio_fakes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// One engine for the whole run: the module's singletons belong to the first engine that reads
// them. It is never destroyed: destroyed with the application, after its event loop, it waits
// forever for its image reader thread.
QQmlEngine &journeyEngine()
{
    // Created once, on the first call, and set up before any component is made from it; every
    // later call returns the same engine.
    static QQmlEngine *engine = [] {
        auto *e = new QQmlEngine;
        setUpQmlEngine(*e);
        return e;
    }();
    return *engine;
}

// Watches the page's calls; the store-review policy itself has tests of its own.
class RecordingReviewPrompt : public ReviewPrompt {
public:
    // The arguments of one maybeRequest call.
    struct Request {
        bool struggled;
        int matureCards;
    };
    // The base class gets no dependencies; only the two overridden coroutines are used by the
    // page.
    RecordingReviewPrompt() : ReviewPrompt(nullptr, nullptr, {}, {}, {}) {}
    // Finishes at once, so a page awaiting it is not held up.
    QCoro::Task<void> recordSessionEnd() override
    {
        ++_sessionEnds;
        co_return;
    }
    QCoro::Task<void> maybeRequest(bool struggled, int matureCards) override
    {
        _requests.push_back({struggled, matureCards});
        co_return;
    }
    int sessionEnds() const { return _sessionEnds; }
    const std::vector<Request> &requests() const { return _requests; }

private:
    int _sessionEnds = 0;
    std::vector<Request> _requests;
};

// Opens the learn page over the SessionTest database in a real window and drives it through named
// items, while recording audio, review-prompt and attribution calls.
class LearnScreenJourneyTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The global parameter store created in openScreen reads this keychain, so these entries
        // must be set before the screen is opened.
        keychain = std::make_shared<MemoryKeychain>();
        // The verdicts' tutorials were seen: their coach marks would cover the buttons.
        keychain->items[QStringLiteral("tutorial_seen_ids")] = QStringLiteral("flashcard_eval,flashcard_review");
        keychain->items[QStringLiteral("first_session_event")] = QStringLiteral("armed");
    }
    void TearDown() override
    {
        // The screen is destroyed before the window whose content item is its parent, then the
        // current provider scope is cleared. The pending events are handled before the base
        // fixture closes the database.
        screen.reset();
        window.reset();
        ProviderScope::setCurrent(nullptr);
        processEvents();
        SessionTest::TearDown();
    }

    void openScreen(const QString &mode)
    {
        // Every service is built anew on each call, so a test that reopens the screen, or replaces
        // prompt first, gets fresh ones.
        auto store = std::make_shared<GlobalParamStore>(keychain);
        audio = std::make_shared<AudioController>(SoundLocator(QStringLiteral("en"), QStringLiteral("fr")), playback,
                                                  std::make_shared<SettingsRepository>(db), std::make_shared<FakeSoundCache>());
        makeContainer(false, {audioControllerProvider.overrideWith([a = audio](Ref &) { return a; }),
                              globalParamStoreProvider.overrideWithValue(store),
                              reviewPromptProvider.overrideWith([p = prompt](Ref &) { return p; }),
                              attributionServiceProvider.overrideWith([a = attribution](Ref &) { return a; })});
        // The container is made current before the component is created.
        ProviderScope::setCurrent(container.get());
        prepareQml();
        QQmlComponent component(&journeyEngine(), QUrl(QStringLiteral("qrc:/Tolva/Screens/features/learning_screens/LearnSessionScreen.qml")));
        // The page receives its mode inside an args map as its only initial property. A failed
        // creation reports the component's errors.
        QObject *object = component.createWithInitialProperties({{QStringLiteral("args"), QVariantMap{{QStringLiteral("mode"), mode}}}});
        ASSERT_TRUE(object) << qPrintable(component.errorString());
        // The fixture owns the item; the window only parents it.
        screen.reset(qobject_cast<QQuickItem *>(object));
        window = std::make_unique<QQuickWindow>();
        window->resize(390, 844);
        screen->setParentItem(window->contentItem());
        screen->setSize(QSizeF(390, 844));
        window->show();
        // Waits until the window is exposed and the page model reports ready, so that presses have
        // something to hit.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(processUntil([&] { return model()->property("ready").toBool(); }));
    }

    QObject *model() const { return screen->property("model").value<QObject *>(); }
    QString title() const { return model()->property("title").toString(); }
    bool ended() const { return model()->property("showsEnd").toBool(); }

    // A visible item by name, through the visual tree (delegates of repeaters included).
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const
    {
        // A depth-first search in child order that returns the first match. Items that are hidden
        // or have zero width are skipped, so only a control a finger could reach is found.
        from = from ? from : screen.get();
        if (from->objectName() == name && from->isVisible() && from->width() > 0)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(name, child))
                return found;
        }
        return nullptr;
    }

    // Presses a visible control in its middle, as a finger would.
    void press(const QString &name)
    {
        QQuickItem *item = nullptr;
        // Polls until the control appears, since QML may create it later; the search result is
        // kept in item by the predicate.
        ASSERT_TRUE(processUntil([&] { return (item = find(name)) != nullptr; })) << qPrintable(name);
        // The centre is mapped to scene coordinates because the click is sent to the window.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The current card: its id, from the body's model.
    qint64 currentCard() const
    {
        // 0 stands for no card body being shown yet.
        QQuickItem *body = find(QStringLiteral("flashcardBody"));
        return body ? body->property("model").value<QObject *>()->property("cardId").toLongLong() : 0;
    }

    // Flips the card and gives the verdict; waits for the next card (or the end).
    void answerCard(const QString &verdictButton)
    {
        // The presentation key is read before pressing, and the wait lasts until it changes or the
        // end view shows. This way the next call sees the next presentation, even when the same
        // card comes back.
        const QString key = model()->property("presentationKey").toString();
        press(QStringLiteral("flipCardButton"));
        press(verdictButton);
        ASSERT_TRUE(processUntil([&] { return ended() || model()->property("presentationKey").toString() != key; }));
    }

    std::shared_ptr<MemoryKeychain> keychain;
    std::shared_ptr<FakePlayback> playback = std::make_shared<FakePlayback>();
    std::shared_ptr<AudioController> audio;
    // openScreen captures this pointer when it builds the container, so it has to be replaced
    // before that call.
    std::shared_ptr<RecordingReviewPrompt> prompt = std::make_shared<RecordingReviewPrompt>();
    // The learner allowed advertising measurement.
    std::shared_ptr<LocalAttributionClient> attributionClient = std::make_shared<LocalAttributionClient>();
    // The privacy choice is fixed when the fixture is built, as in the comment above.
    std::shared_ptr<AttributionService> attribution = std::make_shared<AttributionService>(
        attributionClient, [] { return std::optional<PrivacyChoice>(PrivacyChoice{true, true, false, {}}); });
    std::unique_ptr<QQuickWindow> window;
    // Declared after window, so the screen is destroyed before it on fixture destruction.
    std::unique_ptr<QQuickItem> screen;
};

TEST_F(LearnScreenJourneyTest, ReviewSessionToItsEndSavesEveryCardAndTheDaysStatistics)
{
    // Stored due times are in seconds, so the clock's milliseconds are converted to seconds.
    const double nowSeconds = double(clock->nowMs()) / 1000.0;
    addCards({card(1).original(QStringLiteral("one")), card(2).original(QStringLiteral("two")),
              card(3).original(QStringLiteral("three"))});
    // Three passed cards, all already due: one hour, two hours and ten minutes ago.
    addStats({stat(1, tstate::passed).due(nowSeconds - 3600), stat(2, tstate::passed).due(nowSeconds - 7200),
              stat(3, tstate::passed).due(nowSeconds - 600)});
    openScreen(QStringLiteral("review"));
    ASSERT_TRUE(processUntil([&] { return currentCard() != 0; }));
    EXPECT_EQ(title(), QStringLiteral("Review  (3)"));

    // The first card shown is failed; it comes back after the other two.
    std::vector<qint64> shown;
    const qint64 failed = currentCard();
    shown.push_back(failed);
    answerCard(QStringLiteral("btnAgain"));
    while (!ended()) {
        ASSERT_TRUE(processUntil([&] { return currentCard() != 0; }));
        shown.push_back(currentCard());
        // At most four showings are expected, so a page that never ends fails here instead of
        // looping forever.
        ASSERT_LT(shown.size(), 5u);
        answerCard(QStringLiteral("btnGood"));
    }
    // Three cards, plus the failed one shown again.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.back(), failed);
    EXPECT_EQ(std::set<qint64>(shown.begin(), shown.end()), (std::set<qint64>{1, 2, 3}));

    ASSERT_TRUE(processUntil([&] { return find(QStringLiteral("sessionEndView")) && find(QStringLiteral("homeButton")); }));
    EXPECT_EQ(title(), QStringLiteral("Review"));
    // Among the interface sounds, the last one played at the end must be the unlock sound.
    ASSERT_TRUE(processUntil([&] { return !playback->callsStarting(QStringLiteral("ui ")).isEmpty(); }));
    EXPECT_TRUE(playback->callsStarting(QStringLiteral("ui ")).last().endsWith(QStringLiteral("bonusunlocked.mp3")))
        << qPrintable(playback->calls.join(QLatin1Char('\n')));

    // Every card was answered and pushed into the future; the failed one counts its failure.
    for (const SqlRow &r : select(QStringLiteral("SELECT card_id, reponseNb, nbKO, due FROM card_stat ORDER BY card_id"))) {
        const qint64 id = r.intValue(QStringLiteral("card_id"));
        EXPECT_GT(r.realValue(QStringLiteral("due")), nowSeconds) << id;
        // The failed card was answered twice in this session, so it has one more answer than the
        // others.
        EXPECT_EQ(r.intValue(QStringLiteral("reponseNb")), id == failed ? 4 : 3) << id;
        EXPECT_EQ(r.intValue(QStringLiteral("nbKO")), id == failed ? 1 : 0) << id;
    }
    // The day's statistics: three cards passed.
    const auto reviewed = select(QStringLiteral("SELECT value FROM stat WHERE name = 'nbCardReviewed'"));
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0].textValue(QStringLiteral("value")), QStringLiteral("3"));
    // Even though a card was shown twice, the day has one row for the reviewed count, holding 3,
    // and one row for the known count.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM stat WHERE name = 'nbCardKnown'")), 1);
    EXPECT_EQ(prompt->sessionEnds(), 1);
    // The attribution event is sent asynchronously, so the test waits for it before checking its
    // name.
    ASSERT_TRUE(processUntil([&] { return !attributionClient->events.empty(); }));
    EXPECT_EQ(attributionClient->events[0].first, QStringLiteral("af_tutorial_completion"));
}

// A card failed again and again: once it turns, a coach mark points at the back's corner (the
// card's page), which exists only once the back is made.
TEST_F(LearnScreenJourneyTest, TheTooDifficultCoachMarkPointsAtTheCornerOfTheTurnedCard)
{
    const double nowSeconds = double(clock->nowMs()) / 1000.0;
    addCards({card(1).original(QStringLiteral("one"))});
    addStats({stat(1, tstate::passed).due(nowSeconds - 3600)});
    // 9 failures out of 10 answers is above 70% of at least four answers, so the card counts as
    // too difficult.
    exec(QStringLiteral("UPDATE card_stat SET reponseNb = 10, nbKO = 9 WHERE card_id = 1"));
    openScreen(QStringLiteral("review"));
    ASSERT_TRUE(processUntil([&] { return currentCard() != 0; }));
    QQuickItem *body = find(QStringLiteral("flashcardBody"));
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->findChildren<CoachMarkController *>().isEmpty()) << "nothing before the card turns";

    press(QStringLiteral("flipCardButton"));
    CoachMarkController *mark = nullptr;
    ASSERT_TRUE(processUntil([&] {
        const auto marks = body->findChildren<CoachMarkController *>();
        mark = marks.isEmpty() ? nullptr : marks.front();
        return mark != nullptr;
    }));
    // The coach mark's target is the card-view button on the turned card, and its text is the
    // localized tooltip with the HTML removed.
    auto *target = qobject_cast<QQuickItem *>(mark->target());
    ASSERT_TRUE(target) << "the coach mark has its target";
    EXPECT_EQ(target->objectName(), QStringLiteral("cardViewButton"));
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(mark->message(), stripHtml(container->read(appLocalizationsProvider)->message(QStringLiteral("tooltipReviewTooDifficult"))));
}

TEST_F(LearnScreenJourneyTest, LearnSessionOfNewCardsPutsThemUnderReview)
{
    // Two cards still to learn.
    addCards({card(1), card(2)});
    addStats({stat(1, tstate::toLearn), stat(2, tstate::toLearn)});
    openScreen(QStringLiteral("learnNewCards"));
    ASSERT_TRUE(processUntil([&] { return currentCard() != 0; }));
    EXPECT_TRUE(title().endsWith(QStringLiteral("  (2)"))) << qPrintable(title());
    int answers = 0;
    while (!ended()) {
        // Each answer is counted first, so a third answer fails the test. The first card is
        // answered perfect and the second difficult.
        ASSERT_LT(++answers, 4);
        answerCard(answers == 1 ? QStringLiteral("btnPerfect") : QStringLiteral("btnDifficult"));
    }
    EXPECT_EQ(answers, 2);
    ASSERT_TRUE(processUntil([&] { return find(QStringLiteral("homeButton")) != nullptr; }));
    // The streak line of a learning session.
    EXPECT_NE(find(QStringLiteral("endStreak")), nullptr);
    for (const SqlRow &r : select(QStringLiteral("SELECT card_id, tState, reponseNb FROM card_stat ORDER BY card_id"))) {
        // No card stays in the to-learn state.
        EXPECT_GE(r.intValue(QStringLiteral("tState")), tstate::failed) << r.intValue(QStringLiteral("card_id"));
        EXPECT_EQ(r.intValue(QStringLiteral("reponseNb")), 3) << r.intValue(QStringLiteral("card_id"));
    }
    // A learning session writes no reviewed count, but it does write one known-count row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM stat WHERE name = 'nbCardReviewed'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM stat WHERE name = 'nbCardKnown'")), 1);
}

// The store-review prompt waits two seconds after a finished lesson; leaving the page before
// that cancels it.
TEST_F(LearnScreenJourneyTest, LeavingTheEndViewWithinTwoSecondsAsksForNoReview)
{
    const double nowSeconds = double(clock->nowMs()) / 1000.0;
    // Both cases run in one test, each over a cleared database and with its own fake timers and
    // prompt. Everything is reset at the end of each pass.
    for (const bool leaveEarly : {true, false}) {
        SCOPED_TRACE(leaveEarly ? "left early" : "stayed");
        exec(QStringLiteral("DELETE FROM card_stat"));
        exec(QStringLiteral("DELETE FROM card"));
        addCards({card(1)});
        addStats({stat(1, tstate::passed).due(nowSeconds - 3600)});
        auto timers = std::make_shared<FakeTimers>();
        Timers::setInstance(timers);
        // Replaced before openScreen, so that each pass's container captures this pass's prompt.
        prompt = std::make_shared<RecordingReviewPrompt>();
        openScreen(QStringLiteral("review"));
        ASSERT_TRUE(processUntil([&] { return currentCard() != 0; }));
        answerCard(QStringLiteral("btnGood"));
        // The end view must be shown and a timer must be waiting before time is moved.
        ASSERT_TRUE(processUntil([&] { return find(QStringLiteral("homeButton")) != nullptr && timers->pending() > 0; }));
        // 1900 ms alone does not reach the two-second delay; a further 200 ms passes it. Leaving
        // in between destroys the page before the timer fires.
        timers->advance(1900);
        processEvents();
        if (leaveEarly) {
            screen.reset();
            window.reset();
            processEvents();
        }
        timers->advance(200);
        processEvents();
        EXPECT_EQ(prompt->requests().size(), leaveEarly ? 0u : 1u);
        // The shared timers, screen, window and container are cleared here so that the next pass
        // starts from nothing.
        Timers::setInstance(nullptr);
        screen.reset();
        window.reset();
        container.reset();
        processEvents();
    }
}

} // namespace
