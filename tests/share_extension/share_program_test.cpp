#include "handoff/instance_channel.h"
#include "handoff/shared_container.h"
#include "share_controller.h"
#include "shell/single_instance.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using handoff::SharedMediaType;

namespace {

// The share program as its own process over a temporary XDG home, with a stand-in for the
// running application on the instance socket.
struct ShareProgramRun {
    QTemporaryDir home;
    QStringList received;

    QProcessEnvironment environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    handoff::SharedGroup group() const
    {
        return handoff::SharedGroup(QStringLiteral("group.app.quendrel"), home.filePath(QStringLiteral("data")));
    }
    QString socketPath() const
    {
        // The program's own rule, under the same folders.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        const QString path = handoff::instanceSocketPath();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        return path;
    }
    // Runs the program with `arguments`; the application stand-in listens meanwhile.
    int run(const QStringList &arguments, QString *output = nullptr)
    {
        SingleInstance app;
        EXPECT_TRUE(app.listen(socketPath()));
        QObject::connect(&app, &SingleInstance::argumentsReceived, [this](const QStringList &a) { received += a; });
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TOLVA_SHARE_BIN), arguments);
        test::processUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
        test::processEvents();
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }
    handoff::SharedMediaList handedOver() const
    {
        const auto defaults = handoff::SharedDefaults::open(group());
        const auto data = defaults ? defaults->data(handoff::kUserDefaultsKey) : std::nullopt;
        return data ? handoff::decodeList(*data).value_or(handoff::SharedMediaList{}) : handoff::SharedMediaList{};
    }
};

QString writeShareFile(const QString &path, const QByteArray &bytes)
{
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
    ASSERT_EQ(run.run({QStringLiteral("bonjour le monde"), QStringLiteral("https://example.org/page?x=1")}), 0);
    EXPECT_EQ(run.received, QStringList{QStringLiteral("ShareMedia-app.quendrel:share")});
    const auto list = run.handedOver();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (handoff::SharedMediaFile{QStringLiteral("bonjour le monde"), QStringLiteral("text/plain"), {}, {}, {}, SharedMediaType::text}));
    EXPECT_EQ(list[1], (handoff::SharedMediaFile{QStringLiteral("https://example.org/page?x=1"), {}, {}, {}, {}, SharedMediaType::url}));
    EXPECT_TRUE(QDir(run.group().containerPath()).entryList(QDir::Files).isEmpty());
}

TEST(ShareProgram, FilesWithTheSameNameKeepTheirOwnCopies)
{
    ShareProgramRun run;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString a = run.home.filePath(QStringLiteral("a/photo 1.png"));
    const QString b = run.home.filePath(QStringLiteral("b/photo 1.png"));
    QDir().mkpath(QFileInfo(a).absolutePath());
    QDir().mkpath(QFileInfo(b).absolutePath());
    red.save(a);
    writeShareFile(b, "second");
    const QString notes = writeShareFile(run.home.filePath(QStringLiteral("notes.xyz123")), "n");

    ASSERT_EQ(run.run({a, QUrl::fromLocalFile(b).toString(), notes}), 0);
    const auto list = run.handedOver();
    ASSERT_EQ(list.size(), 3u);
    const QString container = run.group().containerPath();
    EXPECT_EQ(list[0].path, "file://" + container + "/photo 1.png");
    EXPECT_EQ(list[0].mimeType, "image/png");
    EXPECT_EQ(list[0].type, SharedMediaType::image);
    EXPECT_EQ(list[1].path, "file://" + container + "/photo 1-2.png") << "a second file of the same name gets its own copy";
    EXPECT_EQ(list[2].type, SharedMediaType::file);
    EXPECT_EQ(list[2].mimeType, "application/octet-stream");
    QFile second(container + "/photo 1-2.png");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "second");

    // A later request replaces the copy of the same name.
    writeShareFile(a, "newer");
    ASSERT_EQ(run.run({a}), 0);
    QFile first(container + "/photo 1.png");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "newer");
}

TEST(ShareProgram, MissingFileEndsWithAnErrorAndHandsNothingOver)
{
    ShareProgramRun run;
    QString output;
    EXPECT_EQ(run.run({QStringLiteral("texte"), run.home.filePath(QStringLiteral("missing.png"))}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("[ERROR] Error loading data!")));
    EXPECT_TRUE(run.received.isEmpty());
    EXPECT_TRUE(run.handedOver().empty());
}

TEST(ShareProgram, VideoGetsDurationAndThumbnailPerVideo)
{
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 (gstreamer1.0-tools) makes the test video";
    ShareProgramRun run;
    const auto makeVideo = [&](const QString &path, const char *pattern) {
        QDir().mkpath(QFileInfo(path).absolutePath());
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
    ASSERT_TRUE(QFileInfo(first).size() > 0 && QFileInfo(second).size() > 0);

    ASSERT_EQ(run.run({first}), 0);
    auto list = run.handedOver();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, SharedMediaType::video);
    EXPECT_EQ(list[0].mimeType, "video/webm");
    EXPECT_EQ(list[0].duration, 2000);
    const QString thumbnail = run.group().containerPath() + "/" + handoff::thumbnailFileName(QStringLiteral("clip.webm"));
    EXPECT_EQ(list[0].thumbnail, "file://" + thumbnail);
    const QImage redFrame(thumbnail, "PNG");
    ASSERT_FALSE(redFrame.isNull());
    EXPECT_LE(std::max(redFrame.width(), redFrame.height()), 360);
    EXPECT_GT(qRed(redFrame.pixel(redFrame.width() / 2, redFrame.height() / 2)), 200);

    // Another video under the same name gets its own frame, not the first one's.
    ASSERT_EQ(run.run({second}), 0);
    list = run.handedOver();
    ASSERT_EQ(list.size(), 1u);
    const QImage blueFrame(thumbnail, "PNG");
    EXPECT_GT(qBlue(blueFrame.pixel(blueFrame.width() / 2, blueFrame.height() / 2)), 200);
}

TEST(ShareController, InMemoryImagesGetDistinctFilesAndAnImageWithoutDataFails)
{
    QTemporaryDir data;
    handoff::SharedGroup group(QStringLiteral("group.test"), data.path());
    int opened = 0;
    share::ShareController controller(group, QStringLiteral("test"), nullptr, [&](const QString &) { return ++opened > 0; });
    QImage one(2, 2, QImage::Format_RGB32);
    one.fill(Qt::green);
    QImage two(3, 3, QImage::Format_RGB32);
    two.fill(Qt::blue);
    std::vector<share::ShareAttachment> attachments{
        {one, {SharedMediaType::image}, {}},
        {QImage(), {SharedMediaType::image}, {}},
        {two, {SharedMediaType::file}, {}},
        {QStringLiteral("ignored"), {}, {}},
    };
    EXPECT_EQ(controller.run(attachments), share::ShareEnd::redirected);
    EXPECT_EQ(opened, 1) << "the request ends once, after every attachment";
    const auto &list = controller.sharedMedia();
    ASSERT_EQ(list.size(), 2u) << "an image without PNG data adds no record";
    EXPECT_EQ(list[0].path, "file://" + group.containerPath() + "/TempImage.png");
    EXPECT_EQ(list[0].mimeType, "image/png");
    EXPECT_NE(list[1].path, list[0].path);
    EXPECT_EQ(list[1].mimeType, std::nullopt);
    EXPECT_EQ(QImage(list[1].path.mid(7)).size(), QSize(3, 3));
    EXPECT_EQ(QImage(list[0].path.mid(7)).size(), QSize(2, 2));
}
