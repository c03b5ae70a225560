// The learner shares a phonetic transcription from another application while Quendrel is
// closed: the share program keeps it (the group's defaults file was damaged by something else:
// it is set aside), and the next start of the application opens the new-card form with it.

#include "journeys/journey_app.h"

#include "handoff/handoff_record.h"
#include "handoff/shared_container.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(ShareWhileClosedJourney, TheSharedTextWaitsForTheNextStart)
{
    JourneyApp app;
    app.seedReturningLearner();
    app.installWithoutWindow();
    app.contentStore().setResponse("/plugin/translate",
                                   tolva::test::CannedResponse(200, R"({"data":{"translations":[{"translatedText":"bonjour"}]}})"));

    const tolva::handoff::SharedGroup group(tolva::handoff::appGroupId(tolva::handoff::kHostBundleId), app.dataFolder());
    ASSERT_TRUE(group.ensureCreated());
    {
        QFile damaged(group.defaultsPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"ShareKey\": {\"data\": ");
    }

    // Nothing listens on the instance socket and nothing on this desktop opens the hand-off URL.
    QTemporaryDir runtime;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), app.dataFolder());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("PATH"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess share;
    share.setProcessEnvironment(env);
    const QString ipa = QStringLiteral("/həˈləʊ/");
    share.start(QStringLiteral(TOLVA_SHARE_BIN), {ipa});
    ASSERT_TRUE(share.waitForFinished(60000));
    const QString output = QString::fromUtf8(share.readAllStandardOutput());
    ASSERT_EQ(share.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("at its next start"))) << qPrintable(output);
    EXPECT_EQ(QDir(group.folder()).entryList({QStringLiteral("defaults.json.damaged-*")}, QDir::Files).size(), 1);

    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("userCardFormScreen"), 20000)) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("userCardWord")).contains(ipa); }))
        << qPrintable(app.textOf(QStringLiteral("userCardWord")));
    // Taken once: the defaults no longer hold it.
    const auto defaults = tolva::handoff::SharedDefaults::open(group);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->data(tolva::handoff::kUserDefaultsKey));
    // The maker's translation (canned here) fills the meaning; then the card can be saved.
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("userCardTranslation")).contains(QStringLiteral("bonjour")); }))
        << qPrintable(app.textOf(QStringLiteral("userCardTranslation")));
    app.tap(QStringLiteral("userCardSave"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    app.stop();

    const auto own = app.query(QStringLiteral("en"), QStringLiteral("SELECT c.original FROM user_card u JOIN card c ON c.id = u.id"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].value(QStringLiteral("original")).toString(), ipa);
    // What the share program and the application wrote is the learner's alone.
    const QStringList open = app.entriesOpenToOthers();
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
}
