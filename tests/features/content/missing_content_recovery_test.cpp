/*
 * Tests the recovery that missingContentRecoveryProvider offers. recoverIfMissing finds whether
 * the course holds cards and, if not, runs a forced content update. makeContainer builds a
 * ProviderContainer that points the store base, the database, the current course and the recovery
 * context at fixture state. The context's three callbacks raise `recovered`, report `switching`
 * and supply `translation`, so tests steer and observe each recovery through those fields. The
 * tests cover two concurrent calls, a call during a course switch, a retry after the network
 * returns and the per-download time limit.
 */
#include "content_test_support.h"

#include "features/product/current_course.h"
#include "features/content/content_store.h"
#include "features/content/content_update.h"
#include "features/content/missing_content_recovery.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"

using namespace tolva;
using namespace tolva::test;

namespace {
class RecoveryTest : public ContentStoreTest {
protected:
    // A container over the test database, learning English, with a recovery context that
    // counts recoveries and answers `switching`.
    std::unique_ptr<ProviderContainer> makeContainer(Course course = Course("en"))
    {
        // The callbacks capture the fixture pointer, not copies. A value changed after the
        // container is built, such as switching or translation, is still what the recovery reads.
        auto *self = this;
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            contentStoreBaseProvider.overrideWithValue(server.url(QStringLiteral("/ios"))),
            databaseHolderProvider.overrideWith([d = db] { return std::make_unique<DbHolder>(d); }),
            courseProvider.overrideWith([course] {
                // Stands in for the current course: build() returns the course given to
                // makeContainer.
                struct Fixed : CurrentCourse {
                    Course c;
                    explicit Fixed(Course v) : c(std::move(v)) {}
                    Course build() override { return c; }
                };
                return std::make_unique<Fixed>(course);
            }),
            contentRecoveryContextProvider.overrideWithValue(ContentRecoveryContext{
                [self] { ++self->recovered; },
                [self] { return self->switching; },
                [self] { return self->translation; },
            }),
        });
    }

    // In these tests it rises only when a recovery installed content.
    int recovered = 0;
    bool switching = false;
    QString translation = QStringLiteral("fr");
};
} // namespace

TEST_F(RecoveryTest, TwoRecoveriesAtOnceDownloadOnceAndShareTheResult)
{
    publish("en", 3000, contentDocument(3000, 4, "mot"));
    auto container = makeContainer();
    auto recovery = container->read(missingContentRecoveryProvider);
    LogCapture log;

    test::detail::Outcome<bool> first, second;
    // Both calls start before either finishes. The second shares the first's work, so the content
    // file is fetched once and both calls get true.
    auto a = test::detail::settle(recovery->recoverIfMissing(), &first);
    auto b = test::detail::settle(recovery->recoverIfMissing(), &second);
    // Already true right after the calls start, before any event is processed.
    EXPECT_TRUE(recovery->isRecovering());
    ASSERT_TRUE(processUntil([&] { return first.done && second.done; }, 20000));
    EXPECT_TRUE(*first.value);
    EXPECT_TRUE(*second.value);
    EXPECT_FALSE(recovery->isRecovering());
    EXPECT_EQ(server.requestCount("/ios/en/sw/tolva_content_fr_en.json"), 1);
    EXPECT_EQ(cardCount(), 4);
    EXPECT_EQ(recovered, 1);
    EXPECT_TRUE(log.contains("content", "Course without content: downloading it (#914)"));
    // The forced update ignored the 48 hours and stored the timestamp file's stamp.
    EXPECT_EQ(param(settings_keys::contentExportDate), QStringLiteral("3000"));

    // Content present: true at once, nothing downloaded, nobody told.
    server.clearRequests();
    EXPECT_TRUE(await(recovery->recoverIfMissing()));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(recovered, 1);
}

TEST_F(RecoveryTest, ARecoveryDuringACourseSwitchAnswersFalseAtOnce)
{
    publish("en", 3000, contentDocument(3000, 4, "mot"));
    switching = true;
    auto container = makeContainer();
    test::detail::Outcome<bool> out;
    auto run = test::detail::settle(container->read(missingContentRecoveryProvider)->recoverIfMissing(), &out);
    // One pass of events is enough for the false answer: no request is made and no card is
    // written.
    processEvents();
    ASSERT_TRUE(out.done);
    EXPECT_FALSE(*out.value);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(cardCount(), 0);
}

TEST_F(RecoveryTest, ACourseWithoutCardsFillsItselfWhenTheNetworkComesBack)
{
    translation = QStringLiteral("de");
    publish("en", 3000, contentDocument(3000, 2, "Wort", "de"), "de");
    auto container = makeContainer();
    auto recovery = container->read(missingContentRecoveryProvider);

    LogCapture log;
    // The server refuses connections, so the forced update fails. recoverIfMissing answers false
    // instead of throwing and logs two content lines, the second a warning.
    server.setRefuse(true);
    EXPECT_FALSE(await(recovery->recoverIfMissing()));
    ASSERT_EQ(log.withTag("content").size(), 2u);
    EXPECT_TRUE(log.withTag("content")[1].message.startsWith(QStringLiteral("Content still missing: ")));
    EXPECT_EQ(log.withTag("content")[1].level, LogLevel::Warning);
    EXPECT_EQ(recovered, 0);

    // With the network back, the same recovery installs the two German cards and records "de", the
    // translation that the context returns.
    server.setRefuse(false);
    EXPECT_TRUE(await(recovery->recoverIfMissing()));
    EXPECT_EQ(cardCount(), 2);
    EXPECT_EQ(param(settings_keys::contentTranslation), QStringLiteral("de"));
    EXPECT_EQ(recovered, 1);
    EXPECT_TRUE(processUntil([&] {
        const auto *v = container->read(courseHasContentProvider).valueOrNull();
        return v && *v;
    }));
}

TEST_F(RecoveryTest, EachDownloadOfARecoveryIsLimitedTo45Seconds)
{
    // Not tied to the fixture clock: only timers->advance moves the limit.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    // The server holds every answer, so only the 45000 ms limit on the download can end the
    // recovery.
    server.setHold(true);
    auto container = makeContainer();
    test::detail::Outcome<bool> out;
    auto run = test::detail::settle(container->read(missingContentRecoveryProvider)->recoverIfMissing(), &out);
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    timers->advance(44999);
    processEvents();
    EXPECT_FALSE(out.done);
    // Captures from here on, so only the timeout's log line is checked.
    LogCapture log;
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    EXPECT_FALSE(*out.value);
    EXPECT_TRUE(log.contains("content", "Content still missing: Time limit of 45000 ms passed"));
}
