/*
 * Tests the certificate feature: the repository that builds and stores the request fields, and the
 * screen model that moves between phases and sends or previews the certificate. Each test installs
 * a fake clock and a recording URL opener as process-wide instances, starts a local HTTP server,
 * and builds a ScreenModelWorld whose app config points the utility server at that server. Tests
 * sign in, open the screen model and wait until it leaves "loading", then drive it and call settle
 * before checking signals and recorded requests. TearDown destroys the model before the world and
 * clears both instances.
 */
#include "features/product/app_config_providers.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/utils/platform_links.h"
#include "features/certificate_screens/certificate.h"
#include "features/certificate_screens/certificate_screen_model.h"
#include "support/screen_model_world.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"
#include "support/fake_platform_links.h"
#include "support/local_content_store.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Fixed start time for the fake clock, so stored modification dates can be compared exactly, as in
// the name test that expects this value plus 5000.
const QDateTime certificateTestNow = QDateTime::fromMSecsSinceEpoch(1760000000000);

// Only the utility server URL is set, so every certificate request in these tests reaches the
// local server.
AppConfig certificateTestConfig(const QString &utility)
{
    AppConfig config;
    config.utilityServerUrl = utility;
    return config;
}

class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the world and model exist, so the code they run reads the fake clock
        // and hands URLs to the recorder.
        Clock::setInstance(clock);
        UrlOpener::setInstance(opener);
        // ASSERT in SetUp stops the test if the server cannot listen, so the world is never built
        // over an unusable base URL.
        ASSERT_TRUE(server.listen());
        // The override replaces the app config provider's value inside this world only.
        world = std::make_unique<ScreenModelWorld>(std::vector<Override>{appConfigProvider.overrideWithValue(certificateTestConfig(server.baseUrl()))});
    }
    void TearDown() override
    {
        // The model holds a raw pointer to the world's container, so it must go first; destroying
        // the world first would leave that pointer dangling.
        model.reset();
        world.reset();
        // The fakes belong to this fixture, so the instances are cleared before the fixture dies
        // and later tests cannot reach them.
        UrlOpener::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }
    CertificateParams params()
    {
        // Builds the fields for a fixed email, name and language pair; await blocks until the
        // repository task finishes.
        return await(world->container->read(certificateRepositoryProvider)->buildParams(QStringLiteral("lea@example.org"), QStringLiteral("Léa"),
                                                                                         QStringLiteral("English"), QStringLiteral("fr")));
    }
    void signIn()
    {
        await(world->store->setAccountEmail(QStringLiteral("lea@example.org")));
        world->setVariable(QStringLiteral("userEmail"), QStringLiteral("lea@example.org"));
        // Invalidated after the email is written, so the next read of the account state sees the
        // signed-in account.
        world->container->invalidate(accountStateProvider);
    }
    void openScreen()
    {
        // No QObject parent: the unique_ptr alone owns the model.
        model = std::make_unique<CertificateScreenModel>(nullptr, world->container.get());
        // Returns once the first load has settled into "connect", "form" or "ready".
        processUntil([&] { return model->phase() != QStringLiteral("loading"); });
    }
    void settle()
    {
        // Waits for the model's current task, then delivers queued events so signal spies see what
        // it emitted.
        await(model->running().wait());
        processEvents();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(certificateTestNow.toMSecsSinceEpoch());
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    LocalContentStore server;
    std::unique_ptr<ScreenModelWorld> world;
    std::unique_ptr<CertificateScreenModel> model;
};

TEST_F(CertificateTest, ParametersRoundTheTimesAndNeverSendLessAppTimeThanAnswerTime)
{
    struct Case {
        const char *appTime;
        double answerTime;
        qint64 sentApp, sentReview;
    };
    // Worked cases: "1200.6" and 800.2 round to 1201 and 800; "500" below an answer time of 800.4
    // is raised to 800; no variable with 12.5 gives 13 for both; the unparsable "abc" with 0 gives
    // 0.
    const Case cases[] = {{"1200.6", 800.2, 1201, 800}, {"500", 800.4, 800, 800}, {nullptr, 12.5, 13, 13}, {"abc", 0, 0, 0}};
    for (const Case &c : cases) {
        // Each case starts with no card stats and no TotalAppTime, so nothing carries over from
        // the previous case.
        world->course.exec(QStringLiteral("DELETE FROM card_stat"));
        world->course.exec(QStringLiteral("DELETE FROM variable WHERE name = 'TotalAppTime'"));
        if (c.appTime)
            world->setVariable(QStringLiteral("TotalAppTime"), QString::fromLatin1(c.appTime));
        world->course.addCardStat(1);
        // The single card stat's totalDuration is the answer time that feeds reviewTime here.
        world->course.exec(QStringLiteral("UPDATE card_stat SET totalDuration = ?"), {c.answerTime});
        const CertificateParams p = params();
        EXPECT_EQ(p.appTime, c.sentApp) << c.answerTime;
        EXPECT_EQ(p.reviewTime, c.sentReview) << c.answerTime;
    }
    // Without these variables the usage count is 0 and "since" is an empty string.
    world->course.exec(QStringLiteral("DELETE FROM variable WHERE name IN ('FirstRunTime', 'TotalAppUsages')"));
    const CertificateParams p = params();
    EXPECT_EQ(p.appUsages, 0);
    EXPECT_EQ(p.since, QString());
    world->setVariable(QStringLiteral("TotalAppUsages"), QStringLiteral("17"));
    world->setVariable(QStringLiteral("FirstRunTime"), QStringLiteral("1700000000000"));
    const HttpForm fields = params().toFields();
    QStringList keys;
    for (const auto &[k, v] : fields)
        keys << k;
    // The form's field order is fixed; the checks below read "since" at index 6 and "app_usages"
    // at index 9 by position.
    EXPECT_EQ(keys, (QStringList{"name", "email_address", "original", "translation", "cards_known", "cards_memorized", "since", "app_time",
                                 "review_time", "app_usages"}));
    EXPECT_EQ(fields[6].second, QStringLiteral("1700000000000"));
    EXPECT_EQ(fields[9].second, QStringLiteral("17"));
    // The first letter is upper-cased; an empty name stays empty.
    EXPECT_EQ(certificateLanguageName(QStringLiteral("anglais")), QStringLiteral("Anglais"));
    EXPECT_EQ(certificateLanguageName(QString()), QString());
}

TEST_F(CertificateTest, SavingTheNameTwiceKeepsOneRowWithTheLatestValue)
{
    const auto repository = world->container->read(certificateRepositoryProvider);
    EXPECT_FALSE(await(repository->savedFullName()));
    await(repository->saveFullName(QStringLiteral("Léa Martin")));
    // Five seconds later, so the kept row must carry the second save's date and not the first's.
    clock->advance(5000);
    await(repository->saveFullName(QStringLiteral("Léa Martin-Roux")));
    // Both saves must leave exactly one 'fullname' row in user_variable.
    const auto rows = world->course.select(QStringLiteral("SELECT value, last_modified_date FROM user_variable WHERE name = 'fullname'"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().optText(QStringLiteral("value")), QStringLiteral("Léa Martin-Roux"));
    EXPECT_EQ(rows.front().intValue(QStringLiteral("last_modified_date")), certificateTestNow.toMSecsSinceEpoch() + 5000);
    // Saving an empty string makes savedFullName report no name.
    await(repository->saveFullName(QString()));
    EXPECT_FALSE(await(repository->savedFullName())) << "an empty name counts as none";
}

TEST_F(CertificateTest, WithoutAnAccountOnlyTheConnectCardShows)
{
    openScreen();
    // Without signIn the model settles in "connect".
    EXPECT_EQ(model->phase(), QStringLiteral("connect"));
}

TEST_F(CertificateTest, TheNameIsConfirmedBeforeItIsKept)
{
    signIn();
    openScreen();
    ASSERT_EQ(model->phase(), QStringLiteral("form"));
    // Argument 1 of confirmRequested is the question shown to the user.
    QSignalSpy asked(model.get(), &CertificateScreenModel::confirmRequested);
    // A name of only spaces is trimmed to nothing and asks no question.
    model->saveName(QStringLiteral("   "));
    processEvents();
    EXPECT_EQ(asked.count(), 0) << "a name of spaces asks nothing";

    // Surrounding spaces are trimmed, while the angle brackets appear unchanged in the question.
    model->saveName(QStringLiteral("  Léa <Martin> "));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(1).toString(), QStringLiteral("Is Léa <Martin> correct? You will not be able to change this later!"));
    // A refusal saves nothing and the model stays in "form".
    model->answerConfirm(false);
    settle();
    EXPECT_EQ(model->phase(), QStringLiteral("form")) << "cancelling leaves the form";

    model->saveName(QStringLiteral("Léa Martin"));
    // The confirmation is answered at once, but the save runs asynchronously, hence settle and
    // then waiting for "ready".
    model->answerConfirm(true);
    settle();
    EXPECT_TRUE(processUntil([&] { return model->phase() == QStringLiteral("ready"); }));
    EXPECT_EQ(model->savedName(), QStringLiteral("Léa Martin"));
}

TEST_F(CertificateTest, EmailDeliveryShowsItsOutcome)
{
    signIn();
    // Saved before opening, so the model opens straight in "ready".
    await(world->container->read(certificateRepositoryProvider)->saveFullName(QStringLiteral("Léa Martin")));
    openScreen();
    ASSERT_EQ(model->phase(), QStringLiteral("ready"));
    struct Case {
        int status;
        const char *text;
    };
    // 200 and 204 count as sent; 500 and 302 both show the failure message, so a redirect is not
    // taken as success.
    const Case cases[] = {{200, "The certificate was sent to lea@example.org!"},
                          {204, "The certificate was sent to lea@example.org!"},
                          {500, "Unable to send the certificate. Please try again later!"},
                          {302, "Unable to send the certificate. Please try again later!"}};
    for (const Case &c : cases) {
        // The request log is cleared each round, so exactly one POST per email() call is expected.
        server.clearRequests();
        server.setResponse("/account/sendEmailPDFCertificate", CannedResponse(c.status));
        QSignalSpy shown(model.get(), &CertificateScreenModel::messageRequested);
        model->email();
        // busy is set synchronously by email(), before any event is processed.
        EXPECT_TRUE(model->busy());
        settle();
        ASSERT_EQ(shown.count(), 1) << c.status;
        EXPECT_EQ(shown.at(0).at(1).toString(), QString::fromUtf8(c.text)) << c.status;
        EXPECT_FALSE(model->busy());
        ASSERT_EQ(server.requests().size(), 1u);
        const RecordedRequest &request = server.requests().front();
        EXPECT_EQ(request.method, "POST");
        // Form-encoded body in toFields order: the UTF-8 é becomes %C3%A9, the space +, and @ %40.
        EXPECT_TRUE(request.body.startsWith("name=L%C3%A9a+Martin&email_address=lea%40example.org&original=")) << request.body.toStdString();
    }
    // A refused connection shows the same failure message as an HTTP error status.
    server.setRefuse(true);
    QSignalSpy shown(model.get(), &CertificateScreenModel::messageRequested);
    model->email();
    settle();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(1).toString(), QStringLiteral("Unable to send the certificate. Please try again later!"));
    // A failed send leaves the stored name in place.
    EXPECT_EQ(model->savedName(), QStringLiteral("Léa Martin")) << "the stored name is kept";
}

TEST_F(CertificateTest, LeavingWhileTheEmailIsSentShowsNothing)
{
    signIn();
    await(world->container->read(certificateRepositoryProvider)->saveFullName(QStringLiteral("Léa")));
    openScreen();
    // The server holds the request open without answering, so the send stays in flight.
    server.setHold(true);
    model->email();
    // Copied before the model is destroyed, so the test can still wait for the task to end.
    const OneShot<> running = model->running();
    // Waits until the server has the request, so the model is destroyed in the middle of it.
    ASSERT_TRUE(processUntil([&] { return !server.requests().empty(); }));
    int shown = 0;
    QObject::connect(model.get(), &CertificateScreenModel::messageRequested, [&] { ++shown; });
    model.reset();
    // Closing the server ends the held request after the model is gone; no message may be counted
    // for it.
    server.close();
    await(running.wait());
    EXPECT_EQ(shown, 0);
}

TEST_F(CertificateTest, PreviewOpensThePageWithTheFieldsAndLogsItWithoutThem)
{
    signIn();
    await(world->container->read(certificateRepositoryProvider)->saveFullName(QStringLiteral("Léa Martin")));
    openScreen();
    // Collects log records for the rest of the test.
    LogCapture logs;
    QSignalSpy snacks(model.get(), &CertificateScreenModel::snackRequested);
    model->preview();
    settle();
    // The preview opens exactly one URL through the opener.
    ASSERT_EQ(opener->external.size(), 1);
    const QUrl opened(opener->external.front());
    EXPECT_EQ(opened.path(), QStringLiteral("/account/previewCertificate"));
    const QUrlQuery query(opened);
    // The fields travel in the query string and decode back to the stored values.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), QStringLiteral("Léa Martin"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("email_address"), QUrl::FullyDecoded), QStringLiteral("lea@example.org"));
    ASSERT_EQ(snacks.count(), 1);
    // Exactly one snack is shown, and its second argument must be 4000.
    EXPECT_EQ(snacks.at(0).at(1).toInt(), 4000);
    // The URL carrying the fields is opened, but no log line may contain the email or the surname.
    for (const LogRecord &r : logs.records()) {
        EXPECT_FALSE(r.message.contains(QStringLiteral("lea"))) << r.message.toStdString();
        EXPECT_FALSE(r.message.contains(QStringLiteral("Martin"))) << r.message.toStdString();
    }
    EXPECT_FALSE(model->busy());
}

} // namespace
