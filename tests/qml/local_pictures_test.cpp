// Our pictures go through our image provider: a screen of qrc pictures and tinted icons maps no
// image-format plugin but the one its pictures need, and the provider loads what Qt Quick's own
// local-file path loads (sizes and pixels), fails where that path fails, and reads file names of
// any script.

#include "qml_engine/local_pictures.h"

#include "design_system/tolva_icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;

namespace {

// The sizes in these comments drive the provider cases below: a requested width of 100 gives 100 x
// 46 for the PNG (424 * 100 / 924 is about 45.9) and 100 x 25 for the SVG.
const QString kPng = QStringLiteral("qrc:/assets/brand/flags_wall.png"); // 924 x 424
const QString kSvg = QStringLiteral("qrc:/assets/brand/logo_quendrel.svg"); // 240 x 60

// The image-format plugins mapped into this process.
QStringList mappedImagePlugins()
{
    // When the maps file cannot be opened, the list comes back empty, which the first case reads
    // as no plugin mapped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapped line whose path holds "/imageformats/" is an image plugin; skipping those 14
        // characters leaves the file name, e.g. ".../imageformats/libqsvg.so" gives "libqsvg.so".
        const int at = line.indexOf("/imageformats/");
        if (at >= 0) {
            const QString name = QString::fromUtf8(line.mid(at + 14));
            // A library is mapped in several segments, one line each, so each name is kept once.
            if (!plugins.contains(name))
                plugins << name;
        }
    }
    return plugins;
}

// Members are destroyed in reverse order: the root first, then the window that shows it, and the
// engine last, so no QML object outlives its engine.
struct Scene {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> root;
};

// A window of pictures, shown; with `routed`, the engine is set up as the application's.
Scene showScene(const QByteArray &qml, bool routed, const QVariantMap &properties = {})
{
    Scene scene;
    scene.engine = std::make_unique<QQmlEngine>();
    // Scenes made without routing load through Qt Quick's own path and serve as the reference in
    // the comparison case.
    if (routed)
        setUpQmlEngine(*scene.engine);
    QQmlComponent component(scene.engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/local_pictures_test.qml")));
    // Required properties such as `spaced` and `tinted` must come in here; without them creation
    // fails and the root is null.
    scene.root.reset(component.createWithInitialProperties(properties));
    // EXPECT rather than ASSERT because this helper returns a value; callers assert on `root`
    // themselves.
    EXPECT_TRUE(scene.root) << qPrintable(component.errorString());
    auto *item = qobject_cast<QQuickItem *>(scene.root.get());
    // Without an item there is nothing to show, so the scene comes back with no window.
    if (!item)
        return scene;
    scene.window = std::make_unique<QQuickWindow>();
    // The window takes the item's own size, e.g. 300 x 300 or 1100 x 700.
    scene.window->resize(int(item->width()), int(item->height()));
    item->setParentItem(scene.window->contentItem());
    scene.window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(scene.window.get()));
    return scene;
}

int status(const Scene &scene, const char *name)
{
    // Reads the Image's status enum as an int, found by objectName anywhere under the root.
    return scene.root->findChild<QObject *>(QString::fromLatin1(name))->property("status").toInt();
}

// Image.Ready is 1 and Image.Error is 3; Image.Loading is 2, the value awaited for the
// asynchronous picture.
constexpr int kReady = 1;
constexpr int kError = 3;

TEST(LocalPictures, AScreenOfPngAndSvgPicturesMapsNoOtherImagePlugin)
{
    const QStringList before = mappedImagePlugins();
    // The final check compares the exact list of plugins mapped, so any plugin mapped earlier by
    // another case would make it meaningless.
    if (!before.isEmpty())
        GTEST_SKIP() << "image plugins were mapped before the scene (run the case alone, as ctest does)";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("a b"))));
    // A folder with a space and a file name in accented Latin and a CJK character.
    const QString spaced = dir.filePath(QStringLiteral("a b/été ünï 字.png"));
    // Copied, not written: writing a PNG asks every plugin whether it writes one.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/flags/english_combo_flag.png"), spaced)); // 96 x 96

    const Scene scene = showScene(R"(
import QtQuick
Item {
    width: 300; height: 300
    required property url spaced
    required property url tinted
    Image { objectName: "png"; source: "qrc:/assets/brand/flags_wall.png"; sourceSize.width: 100 }
    Image { objectName: "svg"; source: "qrc:/assets/brand/logo_quendrel.svg" }
    Image { objectName: "later"; source: "qrc:/assets/flags/english_flag.svg"; asynchronous: true }
    Image { objectName: "spaced"; source: spaced }
    Image { objectName: "tinted"; source: tinted; sourceSize: Qt.size(24, 24) }
    Image { objectName: "missing"; source: "qrc:/assets/brand/none.png" }
}
)", true, {{QStringLiteral("spaced"), QUrl::fromLocalFile(spaced)},
           {QStringLiteral("tinted"), QUrl(TolvaIcons(nullptr).tinted(QUrl(TolvaIcons::close()), Qt::red))}});
    ASSERT_TRUE(scene.root);
    // Only `later` loads asynchronously; the others have settled by the time the window is
    // exposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(scene, "later") != 2; }));
    EXPECT_EQ(status(scene, "png"), kReady);
    EXPECT_EQ(status(scene, "svg"), kReady);
    EXPECT_EQ(status(scene, "later"), kReady);
    EXPECT_EQ(status(scene, "spaced"), kReady) << "a file name with spaces and other scripts";
    EXPECT_EQ(status(scene, "tinted"), kReady) << "a tinted icon";
    EXPECT_EQ(status(scene, "missing"), kError);
    auto *spacedItem = scene.root->findChild<QQuickItem *>(QStringLiteral("spaced"));
    // The copied flag is 96 wide, so this width shows that the file itself was read.
    EXPECT_EQ(spacedItem->implicitWidth(), 96);
    EXPECT_EQ(spacedItem->property("source").toUrl(), QUrl::fromLocalFile(spaced)) << "the source reads back as it was given";

    // Exactly one plugin: the SVG one, since PNG decoding is built into Qt GUI and needs none.
    EXPECT_EQ(mappedImagePlugins().join(QLatin1Char(' ')).toStdString(), "libqsvg.so");
}

// The same pictures through our provider and through Qt Quick's own path: same sizes, same
// pixels. Qt's path maps every image plugin, so this case has a process of its own.
TEST(LocalPictures, LoadsWhatQtQuickLoadsForALocalFile)
{
    // Six columns over twelve cases give two rows.
    const QByteArray qml = R"(
import QtQuick
Grid {
    width: 1100; height: 700
    columns: 6
    // source, sourceSize, fill mode: Fit or Crop; Stretch only where it agrees with them.
    property var cases: [
        ["qrc:/assets/brand/flags_wall.png", -1, -1, Image.Stretch],
        ["qrc:/assets/brand/flags_wall.png", 100, 0, Image.PreserveAspectFit],
        ["qrc:/assets/brand/flags_wall.png", 0, 60, Image.PreserveAspectFit],
        ["qrc:/assets/brand/flags_wall.png", 120, 120, Image.PreserveAspectCrop],
        ["qrc:/assets/brand/flags_wall.png", 1000, 0, Image.PreserveAspectFit],
        ["qrc:/assets/brand/flags_wall.png", 462, 212, Image.Stretch],
        ["qrc:/assets/brand/logo_quendrel.svg", -1, -1, Image.Stretch],
        ["qrc:/assets/brand/logo_quendrel.svg", 100, 0, Image.PreserveAspectFit],
        ["qrc:/assets/brand/logo_quendrel.svg", 64, 64, Image.PreserveAspectFit],
        ["qrc:/assets/brand/logo_quendrel.svg", 480, 120, Image.Stretch],
        ["qrc:/assets/flags/english_flag.svg", 56, 56, Image.Stretch],
        ["qrc:/assets/flags/english_flag.svg", 78, 78, Image.PreserveAspectCrop],
    ]
    Repeater {
        model: cases
        Image {
            required property var modelData
            source: modelData[0]
            sourceSize.width: modelData[1]
            sourceSize.height: modelData[2]
            fillMode: modelData[3]
        }
    }
}
)";
    auto sizes = [](const Scene &scene) {
        QList<QSizeF> sizes;
        for (QQuickItem *child : qobject_cast<QQuickItem *>(scene.root.get())->childItems()) {
            // The Repeater is also a child of the Grid and has no `status` property, so this
            // leaves only the twelve Images.
            if (child->property("status").isValid())
                sizes << QSizeF(child->implicitWidth(), child->implicitHeight());
        }
        return sizes;
    };
    const Scene ours = showScene(qml, true);
    // The same QML twice, with and without the provider, in two windows of the same size.
    const Scene qts = showScene(qml, false);
    ASSERT_TRUE(ours.root && qts.root);
    EXPECT_EQ(sizes(ours), sizes(qts));
    EXPECT_EQ(sizes(ours).size(), 12);
    const QImage ourPicture = ours.window->grabWindow();
    const QImage qtPicture = qts.window->grabWindow();
    EXPECT_FALSE(ourPicture.isNull());
    // Whole-window grabs compared pixel for pixel, so any difference in scaling or cropping fails
    // the case.
    EXPECT_TRUE(ourPicture == qtPicture) << "the pictures differ";
}

// The provider alone, as Qt calls it: `requested` is the Image's sourceSize times the window's
// pixel ratio, (-1, -1) times that ratio when none is set.
TEST(LocalPictures, ProviderReadsAtTheSizeQtAsksAndFailsWhereThePictureIsNotThere)
{
    QTemporaryDir dir;
    // A text file under a PNG name, for the "not a picture" case.
    const QString text = dir.filePath(QStringLiteral("not a picture.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();

    struct Case {
        const char *what;
        QString id;
        QSize requested;
        QSize expected; // (0, 0): no picture
    };
    // With both sides given, the picture is scaled to cover the box: the PNG's 100 / 424 height
    // scale beats its 100 / 924 width scale, giving 218 x 100, and the SVG reaches 400 x 100 the
    // same way.
    const Case cases[] = {
        {"png, no size", kPng, QSize(-1, -1), QSize(924, 424)},
        {"png, width", kPng, QSize(100, 0), QSize(100, 46)},
        {"png, height", kPng, QSize(0, 100), QSize(218, 100)},
        {"png, both sides cover the box", kPng, QSize(100, 100), QSize(218, 100)},
        {"png, larger", kPng, QSize(1848, 0), QSize(1848, 848)},
        {"svg, no size", kSvg, QSize(-1, -1), QSize(240, 60)},
        {"svg, no size, pixel ratio 2", kSvg, QSize(-2, -2), QSize(480, 120)},
        {"svg, width", kSvg, QSize(100, 0), QSize(100, 25)},
        {"svg, both sides", kSvg, QSize(100, 100), QSize(400, 100)},
        {"missing qrc", QStringLiteral("qrc:/assets/brand/none.png"), QSize(-1, -1), QSize(0, 0)},
        {"missing file", QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.svg"))).toString(), QSize(-1, -1), QSize(0, 0)},
        {"not a picture", QUrl::fromLocalFile(text).toString(), QSize(-1, -1), QSize(0, 0)},
        {"not a local address", QStringLiteral("https://mine.test/a.png"), QSize(-1, -1), QSize(0, 0)},
    };
    // At ratio 2 Qt would pass (-2, -2), as one SVG case shows: twice 240 x 60 is 480 x 120.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.0) << "the cases without a sourceSize are written for a ratio of 1";
    LocalPictureProvider provider;
    for (const Case &c : cases) {
        QSize read;
        // Only the returned image is checked; `read` just receives the size the provider reports.
        const QImage image = provider.requestImage(c.id, &read, c.requested);
        EXPECT_EQ(image.size(), c.expected) << c.what;
        // QSize(0, 0) is empty, so a null image is expected exactly in the failing cases and
        // nowhere else.
        EXPECT_EQ(image.isNull(), c.expected.isEmpty()) << c.what;
    }
}

} // namespace
