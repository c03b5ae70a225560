/*
 * Runs the share program as a child process over a temporary XDG home while a SingleInstance
 * listens on the instance socket, then reads back what it handed over through the shared group's
 * defaults and container. ShareProgramRun builds the child's environment, binds the listener, runs
 * the program and decodes the handed-over list; writeShareFile plants input files. Other tests
 * drive SharedGroup and ShareController in the test process for planted links, damaged defaults
 * files and in-memory images. NotificationRecorder, exported on a private session bus, records the
 * error alert the program sends.
 */
#include "handoff/instance_channel.h"
#include "handoff/shared_container.h"
#include "share_controller.h"
#include "shell/single_instance.h"
#include "support/file_modes.h"
#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolva;
using handoff::SharedMediaType;

namespace {

// The share program as its own process over a temporary XDG home, with a stand-in for the
// running application on the instance socket.
// The desktop's notification service, as the error alert reaches it.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown; // "summary|body"
public slots:
    // Matches the Notify method of the desktop notification standard; only summary and body are
    // kept, and the returned id is the count so far, so the first alert gets 1.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body, const QStringList &,
                const QVariantMap &, int)
    {
        shown << summary + QLatin1Char('|') + body;
        return uint(shown.size());
    }
};

// Each run object owns its own temporary home, so tests never share group folders or a socket;
// received collects every argument list the listener gets across all runs of one object.
struct ShareProgramRun {
    QTemporaryDir home;
    QStringList received;
    std::vector<std::pair<QString, QString>> extraEnvironment;

    QProcessEnvironment environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        // No desktop notification service unless a test gives one.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Extra variables go in before the XDG and platform ones, so a test can bring back the
        // session bus address removed above but cannot move the folders away from the temporary
        // home.
        for (const auto &[name, value] : extraEnvironment)
            env.insert(name, value);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // The offscreen platform lets the program start its Qt application without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    handoff::SharedGroup group() const
    {
        // The test reads the program's hand-off through this group, rooted at the same data folder
        // the child is given as XDG_DATA_HOME.
        return handoff::SharedGroup(QStringLiteral("group.app.quendrel"), home.filePath(QStringLiteral("data")));
    }
    QString socketPath() const
    {
        // The program's own rule, under the same folders.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        // Computed in the test process with the child's folders, so the listener binds the very
        // path the child resolves.
        const QString path = handoff::instanceSocketPath();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        return path;
    }
    // Runs the program with `arguments`; the application stand-in listens meanwhile.
    int run(const QStringList &arguments, QString *output = nullptr)
    {
        // The listener is bound before the child starts, so a hand-off early in the child's life
        // finds the socket ready.
        SingleInstance app;
        EXPECT_TRUE(app.listen(socketPath()));
        // Appends rather than replaces, so received accumulates over several runs of one object;
        // tests that expect it empty rely on no run having reached the listener.
        QObject::connect(&app, &SingleInstance::argumentsReceived, [this](const QStringList &a) { received += a; });
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TOLVA_SHARE_BIN), arguments);
        // Events are processed while waiting, for up to 60000 ms, so the listener can accept and
        // read the child's connection during the run.
        test::processUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
        // One more pass delivers any argumentsReceived still queued after the child exited, before
        // received is read.
        test::processEvents();
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }
    handoff::SharedMediaList handedOver() const
    {
        // Any missing step (no defaults, no entry under the key, a list that does not decode)
        // gives an empty list, so callers only compare sizes and contents.
        const auto defaults = handoff::SharedDefaults::open(group());
        const auto data = defaults ? defaults->data(handoff::kUserDefaultsKey) : std::nullopt;
        return data ? handoff::decodeList(*data).value_or(handoff::SharedMediaList{}) : handoff::SharedMediaList{};
    }
};

QString writeShareFile(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first so a path several levels deep can be planted in one call;
    // the path comes back for use as an argument.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(ShareProgram, TextAndLinkAreHandedOverWithoutFiles)
{
    ShareProgramRun run;
    // Two arguments that name no file are each shared as they are, and exit status 0 means
    // success.
    ASSERT_EQ(run.run({QStringLiteral("bonjour le monde"), QStringLiteral("https://example.org/page?x=1")}), 0);
    // The listener gets a single argument for the whole request, not one per item.
    EXPECT_EQ(run.received, QStringList{QStringLiteral("ShareMedia-app.quendrel:share")});
    const auto list = run.handedOver();
    ASSERT_EQ(list.size(), 2u);
    // Text gets the text/plain type; the link gets no MIME type and the url kind.
    EXPECT_EQ(list[0], (handoff::SharedMediaFile{QStringLiteral("bonjour le monde"), QStringLiteral("text/plain"), {}, {}, {}, SharedMediaType::text}));
    EXPECT_EQ(list[1], (handoff::SharedMediaFile{QStringLiteral("https://example.org/page?x=1"), {}, {}, {}, {}, SharedMediaType::url}));
    // Neither a text nor a link is copied into the container.
    EXPECT_TRUE(QDir(run.group().containerPath()).entryList(QDir::Files).isEmpty());
}

TEST(ShareProgram, FilesWithTheSameNameKeepTheirOwnCopies)
{
    ShareProgramRun run;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Two files share the name photo 1.png in different folders; the first is a real PNG so its
    // image type can be detected, the second holds plain bytes.
    const QString a = run.home.filePath(QStringLiteral("a/photo 1.png"));
    const QString b = run.home.filePath(QStringLiteral("b/photo 1.png"));
    QDir().mkpath(QFileInfo(a).absolutePath());
    QDir().mkpath(QFileInfo(b).absolutePath());
    red.save(a);
    writeShareFile(b, "second");
    // An unknown extension with one byte of content falls back to the file kind and
    // application/octet-stream.
    const QString notes = writeShareFile(run.home.filePath(QStringLiteral("notes.xyz123")), "n");

    // The second file is given as a file URL, the others as plain paths; list order follows
    // argument order.
    ASSERT_EQ(run.run({a, QUrl::fromLocalFile(b).toString(), notes}), 0);
    const auto list = run.handedOver();
    ASSERT_EQ(list.size(), 3u);
    const QString container = run.group().containerPath();
    EXPECT_EQ(list[0].path, "file://" + container + "/photo 1.png");
    EXPECT_EQ(list[0].mimeType, "image/png");
    EXPECT_EQ(list[0].type, SharedMediaType::image);
    // The second copy's name is the base name plus -2 before the extension.
    EXPECT_EQ(list[1].path, "file://" + container + "/photo 1-2.png") << "a second file of the same name gets its own copy";
    EXPECT_EQ(list[2].type, SharedMediaType::file);
    EXPECT_EQ(list[2].mimeType, "application/octet-stream");
    QFile second(container + "/photo 1-2.png");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "second");

    // A later request replaces the copy of the same name.
    writeShareFile(a, "newer");
    // The container still holds the first run's copies; this run must overwrite photo 1.png in
    // place with the new bytes.
    ASSERT_EQ(run.run({a}), 0);
    QFile first(container + "/photo 1.png");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "newer");
}

// What the program makes (the group's folders from the data folder down, the copies, the list)
// is the user's alone, whatever the mode of the shared files and of the process's mask.
TEST(ShareProgram, WhatItWritesIsTheUsersAlone)
{
    // ScopedUmask sets the process mask for the test's duration, so the check does not rest on
    // whatever mask the runner inherited.
    const test::ScopedUmask usual;
    ShareProgramRun run;
    const QString script = writeShareFile(run.home.filePath(QStringLiteral("shared/run.sh")), "#!/bin/sh\n");
    // In Qt's hexadecimal permission flags 0x7755 lets group and others read and run the script,
    // and 0x6644 below lets them read the notes; copies of sources this open must still be closed
    // to them.
    QFile::setPermissions(script, QFileDevice::Permissions(0x7755));
    const QString notes = writeShareFile(run.home.filePath(QStringLiteral("shared/notes.txt")), "n");
    QFile::setPermissions(notes, QFileDevice::Permissions(0x6644));
    ASSERT_EQ(run.run({script, notes, QStringLiteral("a text")}), 0);
    ASSERT_EQ(run.handedOver().size(), 3u);
    const QString data = run.home.filePath(QStringLiteral("data"));
    QStringList open;
    QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The loop visits the data folder itself first, then every entry below it, hidden ones
    // included; 077 picks the group and other bits, and any entry with one set is listed in octal
    // with its path.
    for (QString path = data; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
        if ((test::modeOf(path) & 077) != 0)
            open << QString::number(test::modeOf(path), 8) + QLatin1Char(' ') + path;
    }
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
    // The copy keeps the owner's read, write and execute bits of the script (0700) and drops the
    // rest.
    EXPECT_EQ(test::modeOf(run.group().containerPath() + QStringLiteral("/run.sh")), 0700) << "the owner's bits of the shared file";
}

TEST(ShareProgram, MissingFileEndsWithAnErrorAndHandsNothingOver)
{
    ShareProgramRun run;
    QString output;
    // A text before a missing file: exit status 1 and nothing at all handed over, so the text is
    // not shared alone.
    EXPECT_EQ(run.run({QStringLiteral("texte"), run.home.filePath(QStringLiteral("missing.png"))}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("[ERROR] Error loading data!")));
    // The listener got nothing, so the application is not asked to open.
    EXPECT_TRUE(run.received.isEmpty());
    EXPECT_TRUE(run.handedOver().empty());
}

TEST(ShareProgram, TextsThatLookLikePathsOrOptionsAreSharedAsTextsAndHelpIsPrinted)
{
    ShareProgramRun run;
    // A real file, so exactly one argument is treated as a path.
    const QString existing = writeShareFile(run.home.filePath(QStringLiteral("notes.txt")), "n");
    // (argument, kind): a path only when it names a file; Qt's own options are the learner's words.
    const std::vector<std::pair<QString, SharedMediaType>> items = {
        {QStringLiteral("/həˈləʊ/"), SharedMediaType::text},
        {QStringLiteral("/r/ as in red"), SharedMediaType::text},
        {QStringLiteral("-reverse"), SharedMediaType::text},
        {QStringLiteral("-platform"), SharedMediaType::text},
        {existing, SharedMediaType::file},
    };
    QStringList arguments;
    for (const auto &[argument, kind] : items)
        arguments << argument;
    QString output;
    ASSERT_EQ(run.run(arguments, &output), 0) << qPrintable(output);
    const auto list = run.handedOver();
    // One record per argument shows no argument was dropped or taken by Qt as an option of its
    // own.
    ASSERT_EQ(list.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(list[i].type, items[i].second) << qPrintable(items[i].first);
        // Texts keep the argument unchanged as their path, slashes included.
        if (items[i].second == SharedMediaType::text)
            EXPECT_EQ(list[i].path, items[i].first);
    }

    // Help alone prints the usage on standard output and exits with 0; output is overwritten by
    // this run.
    EXPECT_EQ(run.run({QStringLiteral("--help")}, &output), 0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("Usage: quendrel-share"))) << qPrintable(output);

    // After "--", "--help" is a text like any other.
    const auto command = share::parseShareCommand({QStringLiteral("-h"), QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("--")});
    EXPECT_TRUE(command.help);
    // -h sets help; the first -- ends the options, so --help and the second -- become items, in
    // order.
    EXPECT_EQ(command.items, (QStringList{QStringLiteral("--help"), QStringLiteral("--")}));
    // Parsed on its own, a single-dash word is an item, not an option.
    EXPECT_EQ(share::parseShareCommand({QStringLiteral("-reverse")}).items, QStringList{QStringLiteral("-reverse")});
}

TEST(ShareProgram, AFailureIsReportedByTheExitStatusAndTheErrorAlert)
{
    // Skipped where no dbus-daemon is installed, since the alert needs a session bus of the test's
    // own.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon runs the private session bus";
    // A private session bus with a notification service of the test's own.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // With --print-address the daemon writes its bus address as its first line, read once ready
    // within 10000 ms.
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("share-test"));
    ASSERT_TRUE(connection.isConnected());
    // Owning the notifications name and exporting the recorder's slots at its object path makes
    // the program's alert land in Notify.
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    NotificationRecorder recorder;
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder, QDBusConnection::ExportAllSlots));

    ShareProgramRun run;
    // The bus address is handed back to the child here, and an English locale fixes the words of
    // the alert being compared.
    run.extraEnvironment = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address}, {QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8")},
                            {QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8")}};
    QString output;
    EXPECT_EQ(run.run({run.home.filePath(QStringLiteral("missing.png"))}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("[ERROR] Error loading data!")));
    // The alert carries Error as summary and the message without the exclamation mark printed on
    // standard output.
    EXPECT_EQ(recorder.shown, QStringList{QStringLiteral("Error|Error loading data")});
    EXPECT_TRUE(run.received.isEmpty());

    // Shared defaults that cannot be written (a folder in the file's place): no success either.
    recorder.shown.clear();
    // A folder made at the defaults path makes writing the hand-off fail while nothing else is
    // missing.
    QDir().mkpath(run.group().defaultsPath());
    EXPECT_EQ(run.run({QStringLiteral("bonjour")}, &output), 1) << qPrintable(output);
    // Exactly one alert for this failure, the list having been cleared above.
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(run.received.isEmpty()) << "the application is not opened for nothing";

    QDBusConnection::disconnectFromBus(QStringLiteral("share-test"));
    bus.terminate();
    bus.waitForFinished(5000);
}

TEST(SharedGroup, LinksOutOfTheGroupFolderAreRefused)
{
    QTemporaryDir home;
    const QString outside = home.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QString precious = writeShareFile(outside + QStringLiteral("/precious.json"), "keep me");
    // The outside folder gets owner full rights and group read and run; the group read bit is
    // checked later to show no mode was changed through a link.
    QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const QString root = home.filePath(QStringLiteral("data"));
    QDir().mkpath(root);
    const handoff::SharedGroup group(QStringLiteral("group.test"), root);

    // Each case plants a link at one level of the group's layout; defaultsRefused says whether
    // SharedDefaults::open with true must give nothing.
    struct Case {
        const char *name;
        std::function<void()> plant;
        bool defaultsRefused; // the defaults file itself would be written through the link
    };
    const Case cases[] = {
        {"the group folder", [&] { QFile::link(outside, group.folder()); }, true},
        {"the container", [&] {
             QDir().mkpath(group.folder());
             QFile::link(outside, group.containerPath());
         }, false},
        {"the defaults file", [&] {
             QDir().mkpath(group.containerPath());
             QFile::link(precious, group.defaultsPath());
         }, true},
    };
    for (const Case &c : cases) {
        // A link goes first, as a link: never what it leads to.
        QFile::remove(group.folder());
        QDir(group.folder()).removeRecursively();
        c.plant();
        // ensureCreated must refuse every case, whichever level the link sits at.
        EXPECT_FALSE(group.ensureCreated()) << c.name;
        const auto defaults = handoff::SharedDefaults::open(group, true);
        EXPECT_EQ(!defaults, c.defaultsRefused) << c.name;
        // Only reached when the open succeeded against expectation: a write must still fail rather
        // than go through the link.
        if (defaults && c.defaultsRefused) {
            auto changed = *defaults;
            changed.setText(QStringLiteral("k"), QStringLiteral("v"));
            EXPECT_FALSE(changed.synchronize()) << c.name;
        }
        int opened = 0;
        // The opener counts its calls and always reports success, so opened tells whether the
        // application would have been asked to open.
        share::ShareController controller(group, QStringLiteral("test"), nullptr, [&](const QString &) { return ++opened > 0; });
        // Every case ends the request as failed before the opener is called.
        EXPECT_EQ(controller.run({share::attachmentFromArgument(QStringLiteral("bonjour"))}), share::ShareEnd::failed) << c.name;
        EXPECT_EQ(opened, 0) << c.name;
        // The outside folder keeps its group read bit, its one file keeps its bytes, and no new
        // file appears beside it.
        EXPECT_TRUE(QFileInfo(outside).permissions().testFlag(QFile::ReadGroup)) << c.name << ": outside folder untouched";
        QFile kept(precious);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "keep me") << c.name;
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("precious.json")}) << c.name;
    }
}

TEST(SharedGroup, ADamagedDefaultsFileIsSetAsideAndRewritten)
{
    QTemporaryDir data;
    const handoff::SharedGroup group(QStringLiteral("group.test"), data.path());
    ASSERT_TRUE(group.ensureCreated());
    // The defaults file holds a JSON object cut off after its first key.
    writeShareFile(group.defaultsPath(), "{\"ShareKey\": ");
    EXPECT_FALSE(handoff::SharedDefaults::open(group)) << "a reader that does not set it aside sees no defaults";
    int opened = 0;
    share::ShareController controller(group, QStringLiteral("test"), nullptr, [&](const QString &) { return ++opened > 0; });
    // The controller sets the damaged file aside, writes a new one holding only this item, and
    // asks the application to open once.
    EXPECT_EQ(controller.run({share::attachmentFromArgument(QStringLiteral("bonjour"))}), share::ShareEnd::redirected);
    EXPECT_EQ(opened, 1);
    // Exactly one aside copy, named defaults.json.damaged- plus a suffix, keeps the damaged bytes
    // unchanged.
    const QStringList kept = QDir(group.folder()).entryList({QStringLiteral("defaults.json.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile aside(group.folder() + QLatin1Char('/') + kept.front());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{\"ShareKey\": ");
    const auto defaults = handoff::SharedDefaults::open(group);
    ASSERT_TRUE(defaults);
    const auto list = handoff::decodeList(defaults->data(handoff::kUserDefaultsKey).value_or(QByteArray()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->at(0).path, "bonjour");

    // The application could not be opened: kept for its next start, not a failure.
    share::ShareController unopened(group, QStringLiteral("test"), nullptr, [](const QString &) { return false; });
    // An opener that reports false turns the end into keptForNextStart rather than failed.
    EXPECT_EQ(unopened.run({share::attachmentFromArgument(QStringLiteral("salut"))}), share::ShareEnd::keptForNextStart);
}

TEST(ShareProgram, VideoGetsDurationAndThumbnailPerVideo)
{
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 (gstreamer1.0-tools) makes the test video";
    ShareProgramRun run;
    const auto makeVideo = [&](const QString &path, const char *pattern) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Twenty frames at 10 per second make a two-second VP8 clip in WebM, 320 by 240, of one
        // solid test pattern.
        QProcess::execute(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=20"),
                                QStringLiteral("pattern=") + QString::fromLatin1(pattern), QStringLiteral("!"),
                                QStringLiteral("video/x-raw,width=320,height=240,framerate=10/1"), QStringLiteral("!"),
                                QStringLiteral("vp8enc"), QStringLiteral("!"), QStringLiteral("webmmux"), QStringLiteral("!"),
                                QStringLiteral("filesink"), QStringLiteral("location=") + path});
    };
    const QString first = run.home.filePath(QStringLiteral("one/clip.webm"));
    const QString second = run.home.filePath(QStringLiteral("two/clip.webm"));
    makeVideo(first, "red");
    makeVideo(second, "blue");
    // Both encodes must have produced bytes before the program is run.
    ASSERT_TRUE(QFileInfo(first).size() > 0 && QFileInfo(second).size() > 0);

    ASSERT_EQ(run.run({first}), 0);
    auto list = run.handedOver();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, SharedMediaType::video);
    EXPECT_EQ(list[0].mimeType, "video/webm");
    // Duration is in milliseconds: 20 frames at 10 per second is 2 s, so 2000.
    EXPECT_EQ(list[0].duration, 2000);
    // The thumbnail's name comes from handoff::thumbnailFileName of the video's name, so both
    // clips share one thumbnail path.
    const QString thumbnail = run.group().containerPath() + "/" + handoff::thumbnailFileName(QStringLiteral("clip.webm"));
    EXPECT_EQ(list[0].thumbnail, "file://" + thumbnail);
    const QImage redFrame(thumbnail, "PNG");
    ASSERT_FALSE(redFrame.isNull());
    // The longest side is at most 360 pixels, and a center red above 200 shows the frame comes
    // from the red clip.
    EXPECT_LE(std::max(redFrame.width(), redFrame.height()), 360);
    EXPECT_GT(qRed(redFrame.pixel(redFrame.width() / 2, redFrame.height() / 2)), 200);

    // Another video under the same name gets its own frame, not the first one's.
    ASSERT_EQ(run.run({second}), 0);
    // Again one record: this run's list replaces the last one rather than adding to it.
    list = run.handedOver();
    ASSERT_EQ(list.size(), 1u);
    const QImage blueFrame(thumbnail, "PNG");
    // Blue at the same path shows the thumbnail was made again, not kept from the first clip.
    EXPECT_GT(qBlue(blueFrame.pixel(blueFrame.width() / 2, blueFrame.height() / 2)), 200);
}

TEST(ShareController, InMemoryImagesGetDistinctFilesAndAnImageWithoutDataFails)
{
    QTemporaryDir data;
    // The group's folders are not created beforehand; the run is still expected to succeed.
    handoff::SharedGroup group(QStringLiteral("group.test"), data.path());
    int opened = 0;
    share::ShareController controller(group, QStringLiteral("test"), nullptr, [&](const QString &) { return ++opened > 0; });
    QImage one(2, 2, QImage::Format_RGB32);
    one.fill(Qt::green);
    QImage two(3, 3, QImage::Format_RGB32);
    two.fill(Qt::blue);
    // One attachment per case: an image as image, a null image as image, an image given the file
    // kind, and a text with no kind.
    std::vector<share::ShareAttachment> attachments{
        {one, {SharedMediaType::image}, {}},
        {QImage(), {SharedMediaType::image}, {}},
        {two, {SharedMediaType::file}, {}},
        {QStringLiteral("ignored"), {}, {}},
    };
    EXPECT_EQ(controller.run(attachments), share::ShareEnd::redirected);
    EXPECT_EQ(opened, 1) << "the request ends once, after every attachment";
    const auto &list = controller.sharedMedia();
    // The records come from the two non-null images only; the null image and the text without a
    // kind add none.
    ASSERT_EQ(list.size(), 2u) << "an image without PNG data adds no record";
    // The image kind gets the name TempImage.png and image/png; the file kind gets another name
    // and no MIME type.
    EXPECT_EQ(list[0].path, "file://" + group.containerPath() + "/TempImage.png");
    EXPECT_EQ(list[0].mimeType, "image/png");
    EXPECT_NE(list[1].path, list[0].path);
    EXPECT_EQ(list[1].mimeType, std::nullopt);
    EXPECT_EQ(QImage(list[1].path.mid(7)).size(), QSize(3, 3));
    EXPECT_EQ(QImage(list[0].path.mid(7)).size(), QSize(2, 2));
}

#include "share_program_test.moc"

// A hand-off file that is no defaults file, whatever its damage, is kept aside byte for byte
// (every one of them, not only the last) and the item is handed over in a new file.
TEST(SharedGroup, EveryDamagedDefaultsFileIsKeptAsideAsItWas)
{
    QTemporaryDir data;
    const handoff::SharedGroup group(QStringLiteral("group.test"), data.path());
    ASSERT_TRUE(group.ensureCreated());
    // Four kinds of damage: bytes that are no JSON, valid JSON of the wrong shape, invalid UTF-8
    // inside a string, and nesting too deep that never closes.
    const std::pair<const char *, QByteArray> damages[] = {
        {"garbage", QByteArray("\x01\x02 not json at all", 19)},
        {"a JSON array", "[{\"ShareKey\": {\"data\": \"W10=\"}}]"},
        {"invalid UTF-8", "{\"ShareMessageKey\": \"caf\xe9\"}"},
        {"unclosed nesting", QByteArray(5000, '[')},
    };
    QList<QByteArray> expected;
    for (const auto &[name, bytes] : damages) {
        // Each pass writes new damage over the defaults file the previous pass rewrote.
        writeShareFile(group.defaultsPath(), bytes);
        expected << bytes;
        // The opener always succeeds, so each run should end redirected.
        share::ShareController controller(group, QStringLiteral("test"), nullptr, [](const QString &) { return true; });
        EXPECT_EQ(controller.run({share::attachmentFromArgument(QStringLiteral("bonjour"))}), share::ShareEnd::redirected) << name;
        const auto defaults = handoff::SharedDefaults::open(group);
        ASSERT_TRUE(defaults) << name;
        const auto list = handoff::decodeList(defaults->data(handoff::kUserDefaultsKey).value_or(QByteArray()));
        // The rewritten file holds only this run's item, none from earlier passes.
        ASSERT_TRUE(list && list->size() == 1) << name;
        EXPECT_EQ(list->front().path, QStringLiteral("bonjour")) << name;
    }
    QList<QByteArray> kept;
    for (const QString &aside : QDir(group.folder()).entryList({QStringLiteral("defaults.json.damaged-*")}, QDir::Files)) {
        QFile file(group.folder() + QLatin1Char('/') + aside);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        kept << file.readAll();
    }
    // Both lists are sorted because the aside names give no order; equality means one aside file
    // per damage, none overwritten, each kept byte for byte.
    std::sort(expected.begin(), expected.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, expected);
}

// Items given with --help are not shared: the program says which, on the standard error, and
// ends with a status that is no success.
TEST(ShareProgram, ItemsGivenWithTheHelpAreNamedAsNotHandedOver)
{
    // status is the expected exit code; named lists the quoted items that must appear on standard
    // error.
    struct Case {
        QStringList arguments;
        int status;
        QStringList named;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, {}},
        {{QStringLiteral("--help"), QStringLiteral("bonjour"), QStringLiteral("-x")}, 2, {QStringLiteral("\"bonjour\""), QStringLiteral("\"-x\"")}},
        {{QStringLiteral("-reverse"), QStringLiteral("-h")}, 2, {QStringLiteral("\"-reverse\"")}},
        {{QStringLiteral("-h"), QStringLiteral("--"), QStringLiteral("--help")}, 2, {QStringLiteral("\"--help\"")}},
    };
    for (const Case &c : cases) {
        ShareProgramRun run;
        QProcess process;
        process.setProcessEnvironment(run.environment());
        process.start(QStringLiteral(TOLVA_SHARE_BIN), c.arguments);
        // The program runs without a listener on the socket; waitForFinished gives it up to 60000
        // ms.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(process.exitCode(), c.status) << qPrintable(err);
        // The usage goes to standard output in every case, even when items are given.
        EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: quendrel-share")));
        for (const QString &item : c.named)
            EXPECT_TRUE(err.contains(item)) << qPrintable(err);
        // The words not handed over appear only when some item came with the help.
        EXPECT_EQ(err.contains(QStringLiteral("not handed over")), !c.named.isEmpty()) << qPrintable(err);
        EXPECT_TRUE(run.handedOver().empty());
    }
}
