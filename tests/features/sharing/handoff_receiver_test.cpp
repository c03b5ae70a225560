/*
 * Tests the receiver that reads a list of shared media records, left in a shared group's defaults
 * by a separate share program, and the intake that turns the first usable text into a card form. A
 * fixture makes a temporary group, writes an encoded list and optional message the way the share
 * program does, and places files in the group's container. The receiver is then driven through
 * openUrl, didFinishLaunching and handle. Tests check which records pass the container path
 * filter, that a stored list is delivered once per hand-off, and that reset clears both launch and
 * latest data. One test runs the real share binary and waits for the running application's
 * single-instance socket to forward its URL.
 */
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/sharing/handoff_receiver.h"
#include "features/sharing/shared_text_intake.h"
#include "handoff/instance_channel.h"
#include "navigation/app_router.h"
#include "shell/single_instance.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using handoff::SharedMediaFile;
using handoff::SharedMediaType;

namespace {

// Members initialise in declaration order, so data must come before group, which takes
// data.path(), and group before receiver. The URL is the share scheme built from the bundle id
// "app.test" that the receiver is given.
struct ReceiverFixture {
    QTemporaryDir data;
    handoff::SharedGroup group{QStringLiteral("group.app.test"), data.path()};
    HandoffReceiver receiver{group, QStringLiteral("app.test")};
    const QString url = QStringLiteral("ShareMedia-app.test:share");

    // The group is created up front so the container directory exists before store or
    // containerFile write into it.
    ReceiverFixture() { group.ensureCreated(); }
    // What the share program leaves behind.
    void store(const handoff::SharedMediaList &list, std::optional<QString> message = std::nullopt)
    {
        // Writes exactly what the receiver reads: the encoded list under the list key, and the
        // message under its own key.
        auto defaults = handoff::SharedDefaults::open(group);
        defaults->setData(handoff::kUserDefaultsKey, handoff::encodeList(list));
        if (message)
            defaults->setText(handoff::kUserDefaultsMessageKey, *message);
        else
            defaults->remove(handoff::kUserDefaultsMessageKey);
        // A failed ASSERT here returns only from store; the calling test carries on.
        ASSERT_TRUE(defaults->synchronize());
    }
    // Writes a one-byte file so the path exists inside the container, and returns the absolute
    // path, which the first test compares against the delivered record.
    QString containerFile(const QString &name)
    {
        const QString path = group.containerPath() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
};

// A text record carries the text itself in path, with the plain-text MIME type and no thumbnail.
SharedMediaFile textRecord(const QString &text)
{
    return {text, QStringLiteral("text/plain"), {}, {}, {}, SharedMediaType::text};
}

} // namespace

// Of the seven stored records, only three are expected back: the text, the URL, and the image
// inside the container. The file outside the container, the path escaping through "..", the
// symlink pointing outside and the bare photo id are all dropped.
TEST(HandoffReceiver, DeliversTheStoredListWithMessageAndContainerPaths)
{
    ReceiverFixture f;
    const QString photo = f.containerFile(QStringLiteral("a b é.png"));
    // A link inside the container whose target lies outside it; the expected count of three shows
    // it is filtered out, not accepted on its location.
    QFile::link(QStringLiteral("/etc/hostname"), f.group.containerPath() + QStringLiteral("/link.txt"));
    f.store({textRecord(QStringLiteral("salut")),
             {QStringLiteral("https://x.org"), {}, {}, {}, {}, SharedMediaType::url},
             {QStringLiteral("file://") + photo, QStringLiteral("image/png"), QStringLiteral("file:///etc/hostname"), {}, {}, SharedMediaType::image},
             {QStringLiteral("file:///etc/hostname"), {}, {}, {}, {}, SharedMediaType::file},
             {QStringLiteral("file://") + f.group.containerPath() + QStringLiteral("/../defaults.json"), {}, {}, {}, {}, SharedMediaType::file},
             {QStringLiteral("file://") + f.group.containerPath() + QStringLiteral("/link.txt"), {}, {}, {}, {}, SharedMediaType::file},
             {QStringLiteral("ABCD-photo-id"), {}, {}, {}, {}, SharedMediaType::image}},
            QStringLiteral("mon message"));
    // The spy is attached after store, so only the delivery caused by openUrl is counted.
    QSignalSpy events(&f.receiver, &HandoffReceiver::mediaReceived);

    EXPECT_TRUE(f.receiver.openUrl(f.url));
    ASSERT_TRUE(f.receiver.latestMedia().has_value());
    const auto &list = *f.receiver.latestMedia();
    ASSERT_EQ(list.size(), 3u) << "only paths inside the container are delivered";
    EXPECT_EQ(list[0].path, "salut");
    EXPECT_EQ(list[0].message, "mon message");
    EXPECT_EQ(list[1].path, "https://x.org");
    EXPECT_EQ(list[2].path, photo) << "spaces and accents unchanged";
    EXPECT_EQ(list[2].thumbnail, std::nullopt) << "a thumbnail outside the container is dropped, the record stays";
    EXPECT_EQ(list[2].message, "mon message");
    ASSERT_EQ(events.size(), 1);
    // The signal carries the same text that encodeList gives for the delivered list, so listeners
    // and getInitialMedia share one format.
    EXPECT_EQ(events[0][0].toString(), *HandoffReceiver::encodeList(list));
    EXPECT_EQ(f.receiver.getInitialMedia(), std::nullopt) << "opening a URL is not launch data";
}

// openUrl accepts only the share URL, while didFinishLaunching returns true for any URL or none;
// with nothing stored, both leave latestMedia empty.
TEST(HandoffReceiver, EntryPointsLaunchDataResetAndOneDeliveryPerHandOff)
{
    ReceiverFixture f;
    QSignalSpy events(&f.receiver, &HandoffReceiver::mediaReceived);

    EXPECT_FALSE(f.receiver.openUrl(QStringLiteral("https://app.test")));
    EXPECT_TRUE(f.receiver.didFinishLaunching(QStringLiteral("other:share")));
    EXPECT_TRUE(f.receiver.didFinishLaunching(std::nullopt));
    EXPECT_FALSE(f.receiver.latestMedia().has_value());

    f.store({textRecord(QStringLiteral("un"))});
    EXPECT_TRUE(f.receiver.didFinishLaunching(f.url));
    ASSERT_TRUE(f.receiver.getInitialMedia().has_value());
    // getInitialMedia returns the encoded form and initialMedia the decoded list; no message was
    // stored, so the record's message stays empty.
    EXPECT_EQ(handoff::decodeList(f.receiver.getInitialMedia()->toUtf8())->at(0).path, "un");
    EXPECT_EQ(f.receiver.initialMedia()->at(0).message, std::nullopt);

    // The same URL again, with nothing new shared: the old list is not delivered twice.
    events.clear();
    EXPECT_TRUE(f.receiver.openUrl(f.url));
    // Not even an empty list is emitted for the repeated URL.
    EXPECT_EQ(events.size(), 0);

    // An unknown method name gives NotImplemented and leaves the launch data as it was.
    EXPECT_TRUE(std::holds_alternative<HandoffReceiver::NotImplemented>(f.receiver.handle(QStringLiteral("other"))));
    EXPECT_TRUE(f.receiver.getInitialMedia().has_value());
    EXPECT_EQ(std::get<std::optional<QString>>(f.receiver.handle(QStringLiteral("reset"))), std::nullopt);
    EXPECT_EQ(f.receiver.getInitialMedia(), std::nullopt);
    EXPECT_FALSE(f.receiver.latestMedia().has_value());

    // Data that is not a list of records is treated as absent.
    auto defaults = handoff::SharedDefaults::open(f.group);
    // A record whose path is a number makes the whole list unreadable; openUrl still returns true
    // for the share URL but delivers nothing.
    defaults->setData(handoff::kUserDefaultsKey, "[{\"path\":1}]");
    defaults->synchronize();
    EXPECT_TRUE(f.receiver.openUrl(f.url));
    EXPECT_FALSE(f.receiver.latestMedia().has_value());
}

TEST(SharedTextIntake, StripsAddressesAndCollapsesBlanks)
{
    struct Case {
        const char *in;
        const char *out;
    };
    for (const Case &c : {Case{"voir https://x.org/a?b=c  ici", "voir ici"}, Case{"http://a.b", ""},
                          Case{"  deux\n\tlignes ", "deux lignes"}, Case{"ftp://x.org reste", "ftp://x.org reste"}})
        EXPECT_EQ(SharedTextIntake::stripUrl(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SharedTextIntake, OpensTheFormForTheFirstTextAndResetsTheReceiver)
{
    ReceiverFixture f;
    ProviderContainer c({appRouterOverride()});
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    c.readNotifier(onboardingDoneProvider).set(true);
    auto router = c.read(appRouterProvider);
    router->go(QStringLiteral("/"));

    // Shared at launch, before the intake listens.
    f.store({{QStringLiteral("https://only.link"), {}, {}, {}, {}, SharedMediaType::url},
             textRecord(QStringLiteral("   ")), textRecord(QStringLiteral("lire https://x.org/p  ce texte")),
             textRecord(QStringLiteral("second"))});
    // The list is stored and taken as launch data before start, so the intake must pick up launch
    // data as well as later events.
    f.receiver.didFinishLaunching(f.url);
    auto &intake = SharedTextIntake::instance();
    // Starting twice checks that the intake holds one subscription, which the single dispose below
    // ends.
    intake.start(router, &f.receiver);
    intake.start(router, &f.receiver);
    ASSERT_EQ(router->topPage()->screen, "UserCardFormScreen");
    // The URL record and the blank text are skipped; the third record strips to "lire ce texte",
    // and "second" is never used.
    EXPECT_EQ(router->topPage()->args.value("word").toString(), "lire ce texte");
    EXPECT_TRUE(router->topPage()->args.value("autoTranslate").toBool());
    EXPECT_EQ(f.receiver.getInitialMedia(), std::nullopt) << "the handled share is reset";

    // While running: a link-only share changes nothing and is not reset.
    router->go(QStringLiteral("/"));
    // This text strips to empty, so the intake neither navigates nor resets, and latestMedia keeps
    // the list.
    f.store({textRecord(QStringLiteral("https://x.org/only"))});
    f.receiver.openUrl(f.url);
    EXPECT_EQ(router->location(), "/");
    EXPECT_TRUE(f.receiver.latestMedia().has_value());

    f.store({textRecord(QStringLiteral("encore"))});
    f.receiver.openUrl(f.url);
    EXPECT_EQ(router->topPage()->args.value("word").toString(), "encore");
    EXPECT_FALSE(f.receiver.latestMedia().has_value());

    // One dispose ends the one subscription that the two starts made.
    intake.dispose();
    // The intake is a singleton that outlives this test's receiver, so after dispose a new share
    // must not move the router.
    router->go(QStringLiteral("/"));
    f.store({textRecord(QStringLiteral("après"))});
    f.receiver.openUrl(f.url);
    EXPECT_EQ(router->location(), "/");
}

// The running application (its socket, receiver, intake and router) takes a text from the
// share program started as its own process.
TEST(SharedTextIntake, ShareProgramOpensTheFormInTheRunningApplication)
{
    // Both variables are set only while the socket path and receiver are built, so each resolves
    // under the temporary home. They are then unset for the rest of the test process, and passed
    // to the child below so both processes agree on socket and group location.
    QTemporaryDir home;
    const QString dataHome = home.filePath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    const QString socketPath = handoff::instanceSocketPath();
    // The group name and host bundle id are the ones the share program's hand-off must match for
    // the URL to be accepted.
    HandoffReceiver receiver(handoff::SharedGroup(QStringLiteral("group.app.quendrel"), dataHome), handoff::kHostBundleId);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_RUNTIME_DIR");

    ProviderContainer c({appRouterOverride()});
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    c.readNotifier(onboardingDoneProvider).set(true);
    auto router = c.read(appRouterProvider);
    router->go(QStringLiteral("/"));
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(socketPath));
    // Each URL forwarded by a second instance goes to openUrl in turn, just as the platform's
    // open-URL entry point would.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, [&](const QStringList &urls) {
        for (const auto &url : urls)
            receiver.openUrl(url);
    });
    SharedTextIntake::instance().start(router, &receiver);

    QProcess share;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The offscreen platform lets the child run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    share.setProcessEnvironment(env);
    share.start(QStringLiteral(TOLVA_SHARE_BIN), {QStringLiteral("bonjour le monde")});
    // Events are processed until the form is on top, for at most 30 seconds, since the hand-off
    // crosses a process and a socket.
    ASSERT_TRUE(test::processUntil([&] { return router->topPage() && router->topPage()->screen == "UserCardFormScreen"; }, 30000));
    // The text reaches the location percent-encoded, with automatic translation on as
    // autotranslate=1.
    EXPECT_EQ(router->location(), "/explore/card/new?word=bonjour%20le%20monde&autotranslate=1");
    EXPECT_EQ(router->topPage()->args.value("word").toString(), "bonjour le monde");
    // The child is awaited only after the form opened, so its exit code is read after it has
    // finished.
    test::processUntil([&] { return share.state() == QProcess::NotRunning; }, 10000);
    EXPECT_EQ(share.exitCode(), 0);
    SharedTextIntake::instance().dispose();
}

// A list stored while the application was closed is picked up by a launch without a URL.
TEST(HandoffReceiver, AHandOffStoredWhileClosedIsLaunchDataOfTheNextStartOnce)
{
    ReceiverFixture f;
    f.store({textRecord(QStringLiteral("/r/"))});
    // The desktop started the application without the hand-off URL (or the learner did).
    EXPECT_TRUE(f.receiver.didFinishLaunching(std::nullopt));
    ASSERT_TRUE(f.receiver.initialMedia().has_value());
    EXPECT_EQ(f.receiver.initialMedia()->at(0).path, "/r/");

    // A second receiver on the same group finds nothing, so the first launch consumed the stored
    // list.
    HandoffReceiver nextStart(f.group, QStringLiteral("app.test"));
    EXPECT_TRUE(nextStart.didFinishLaunching(std::nullopt));
    EXPECT_FALSE(nextStart.initialMedia().has_value()) << "delivered once";
    // Another application's URL is no hand-off.
    f.store({textRecord(QStringLiteral("deux"))});
    // With a foreign URL at launch, the newly stored list is not read as launch data.
    EXPECT_TRUE(nextStart.didFinishLaunching(QStringLiteral("other:share")));
    EXPECT_FALSE(nextStart.initialMedia().has_value());
}
