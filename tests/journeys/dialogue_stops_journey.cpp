// A learner opens a dialogue from the More tab and leaves its player in every way it offers,
// from every step: the stop button, the app bar's arrow, the Escape key, and the card step's
// done button. Each time the steps page comes in whole (its app bar and its steps, fully
// opaque), and from there the arrow leads back to the list of dialogues.

#include "journeys/journey_app.h"

#include "features/product/current_course.h"
#include "features/course_database/settings_repository.h"
#include "features/audio/audio_providers.h"
#include "features/audio/sound_cache_io.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::journey::JourneyApp;

namespace {

// Speakers on which every sound ends as soon as it starts: a listening step has played at once
// and offers the next one.
class InstantPlayback final : public AudioPlayback {
public:
    QCoro::Task<bool> playUrl(QString, double, bool) override { co_return true; }
    QCoro::Task<bool> playAsset(QString, double, bool) override { co_return true; }
    QCoro::Task<void> playUiAsset(QString) override { co_return; }
    QCoro::Task<bool> speak(QString, double, bool, std::optional<QString>) override { co_return true; }
    void setVolume(double) override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}
    bool playing() const override { return false; }
    std::optional<std::chrono::microseconds> currentDuration() const override { return std::nullopt; }
};

// The dialogue opens from its list (whose first rows may be folders): the steps page and the
// player are pushed back to back.
bool openFirstDialogue(JourneyApp &app)
{
    for (int depth = 0; depth < 4 && !app.find(QStringLiteral("dialogScreen")); ++depth) {
        if (!app.waitFor(QStringLiteral("dialogRow_0")))
            return false;
        app.tap(QStringLiteral("dialogRow_0"));
        app.waitUntil([&] { return app.find(QStringLiteral("dialogScreen")) != nullptr; }, 3000);
    }
    return app.waitFor(QStringLiteral("dialogScreen")) != nullptr;
}

// The player moves on from its listening step once the step has played: `steps` times.
bool advance(JourneyApp &app, int steps)
{
    for (int i = 0; i < steps; ++i) {
        app.tap(QStringLiteral("handoffStartNow"));
        if (!app.waitGone(QStringLiteral("handoffStartNow")))
            return false;
    }
    return true;
}

} // namespace

TEST(DialogueStopsJourney, EveryWayOutOfThePlayerEndsOnTheWholeStepsPage)
{
    JourneyApp app;
    app.addOverride(audioControllerProvider.overrideWith([](Ref &ref) {
        return std::make_shared<AudioController>(SoundLocator::forCourse(ref.watch(courseProvider)), std::make_shared<InstantPlayback>(),
                                                 ref.watch(settingsRepositoryProvider), std::make_shared<FileSoundCache>());
    }));
    app.seedReturningLearner();
    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    app.tap(QStringLiteral("tab_4"));
    app.tap(QStringLiteral("plusDialogs"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("dialogListScreen")));

    struct Way {
        int step; // 1 to 3 listen, 4 the card step
        const char *leave;
    };
    const Way ways[] = {{1, "dialogStop"}, {2, "dialogStop"}, {3, "dialogStop"}, {2, "appBarBack"},
                        {3, "escape"},     {4, "dialogDoneButton"}, {4, "appBarBack"}};
    for (const Way &way : ways) {
        SCOPED_TRACE(testing::Message() << "step " << way.step << ", " << way.leave);
        ASSERT_TRUE(openFirstDialogue(app)) << qPrintable(app.describeScreen());
        ASSERT_TRUE(advance(app, way.step - 1)) << qPrintable(app.describeScreen());
        if (way.step == 4)
            ASSERT_TRUE(app.waitFor(QStringLiteral("dialogDoneButton")));
        if (QLatin1String(way.leave) == QLatin1String("escape")) {
            ASSERT_TRUE(app.waitUntilStill());
            QTest::keyClick(app.window(), Qt::Key_Escape);
        } else {
            app.tap(QString::fromLatin1(way.leave));
        }
        ASSERT_TRUE(app.waitGone(QStringLiteral("dialogScreen")));
        EXPECT_TRUE(app.waitSettled(QStringLiteral("dialogStepsScreen"))) << "the steps page is shown\n" << qPrintable(app.describeScreen());
        EXPECT_TRUE(app.waitSettled(QStringLiteral("dialogContinueButton")));
        EXPECT_TRUE(app.waitSettled(QStringLiteral("appBarBack")));
        // Back to the list, where the next way starts.
        app.tap(QStringLiteral("appBarBack"));
        ASSERT_TRUE(app.waitGone(QStringLiteral("dialogStepsScreen")));
        ASSERT_TRUE(app.waitSettled(QStringLiteral("dialogListScreen")));
    }
    app.stop();
}
