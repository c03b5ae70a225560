// Escape and the mouse's back button on a window of plain items: the back control in front acts,
// a sheet in front closes first, and without a back control the keys reach the screen.

#include "qml_engine/desktop_back_keys.h"

#include "support/qt_test_helpers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;

// Stands in for the web engine's view: only its class name matters to the walk.
class QQuickWebEngineView : public QQuickItem {
    Q_OBJECT
};

namespace {

const char *const kBackKeysWindow = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 300; height: 300
    property int lowerBacks: 0
    property int upperBacks: 0
    property int markBacks: 0
    property alias keys: keyTarget
    property alias lower: lower
    property alias upper: upper
    property alias mark: mark
    property alias sheet: sheet
    property alias question: question
    Item {
        id: keyTarget
        anchors.fill: parent
        focus: true
        property int escapes: 0
        Keys.onEscapePressed: escapes++
        Item {
            id: mark
            z: 10
            visible: false
            anchors.fill: parent
            readonly property bool backControl: true
            function activate() { markBacks++ }
        }
        Item {
            id: lower
            width: 48; height: 48
            readonly property bool backControl: true
            function activate() { lowerBacks++ }
        }
        Item {
            id: upper
            anchors.fill: parent
            Item {
                width: 48; height: 48
                readonly property bool backControl: true
                function activate() { upperBacks++ }
            }
        }
    }
    Popup { id: sheet; width: 100; height: 100; closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside }
    Popup { id: question; width: 100; height: 100; closePolicy: Popup.NoAutoClose }
}
)";

TEST(DesktopBackKeys, EscapeAndTheMouseBackButtonDoWhatTheBackArrowInFrontDoes)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kBackKeysWindow, QUrl(QStringLiteral("qrc:/back_keys_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    DesktopBackKeys keys;
    keys.setWindow(window);
    auto count = [&](const char *name) { return root->property(name).toInt(); };
    auto item = [&](const char *name) { return root->property(name).value<QObject *>(); };

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(count("upperBacks"), 1) << "the control of the page in front";
    QTest::mouseClick(window, Qt::BackButton, {}, QPoint(150, 150));
    EXPECT_EQ(count("upperBacks"), 2);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(24, 24));
    EXPECT_EQ(count("upperBacks"), 2) << "other buttons do not go back";

    // An overlay raised over the page, made before it, goes first.
    item("mark")->setProperty("visible", true);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(count("markBacks"), 1);
    EXPECT_EQ(count("upperBacks"), 2);
    item("mark")->setProperty("visible", false);

    item("upper")->setProperty("visible", false);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(count("lowerBacks"), 1) << "the page below once the one above went";

    // A sheet in front closes; a question that must be answered stays.
    QMetaObject::invokeMethod(item("sheet"), "open");
    ASSERT_TRUE(test::processUntil([&] { return item("sheet")->property("opened").toBool(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(test::processUntil([&] { return !item("sheet")->property("visible").toBool(); }));
    QMetaObject::invokeMethod(item("question"), "open");
    ASSERT_TRUE(test::processUntil([&] { return item("question")->property("opened").toBool(); }));
    QTest::mouseClick(window, Qt::BackButton, {}, QPoint(150, 150));
    QTest::keyClick(window, Qt::Key_Escape);
    test::processEvents();
    EXPECT_TRUE(item("question")->property("visible").toBool());
    EXPECT_EQ(count("lowerBacks"), 1);
    QMetaObject::invokeMethod(item("question"), "close");
    ASSERT_TRUE(test::processUntil([&] { return !item("question")->property("visible").toBool(); }));

    // Without a back control the key reaches the screen.
    item("lower")->setProperty("visible", false);
    item("keys")->setProperty("focus", true);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(item("keys")->property("escapes").toInt(), 1);
    EXPECT_EQ(count("lowerBacks"), 1);
}

TEST(DesktopBackKeys, TheWalkStopsAtAWebView)
{
    QQuickItem root;
    root.setSize({300, 300});
    auto *page = new QQuickItem(&root);
    page->setSize({300, 300});
    page->setProperty("backControl", true);
    auto *web = new QQuickWebEngineView;
    web->setParentItem(&root);
    web->setSize({300, 300});
    auto *inside = new QQuickItem(web);
    inside->setSize({48, 48});
    inside->setProperty("backControl", true);

    // The page's own control, not an item of the engine's that happens to carry the name.
    EXPECT_EQ(DesktopBackKeys::backControlInFront(&root), page);
}

} // namespace

#include "desktop_back_keys_test.moc"
