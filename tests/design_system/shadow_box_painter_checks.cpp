// The kit's shadowed boxes in a window through changes of the text size (the boxes' heights) and
// of the theme (their colours), in every order, with frames drawn between: each box changes its
// size (past its patch's size too) and its look, and the window shows each box's new look. The
// renderer must never read a texture that a box has let go: the OpenGL renderer compares a
// segment's material with its neighbours' as each one changes. An executable of its own, small
// enough to build under the address sanitizer, and run by the suite twice: with the software
// scene graph, and with the OpenGL renderer in an X server of its own (tests/tools/opengl_test.sh).

#include "design_system/shadow_box_painter.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tolva;

namespace {

struct Theme {
    const char *name;
    QColor page, surface, card, border, shadow;
};

const Theme kLight{"light", QColor(0xF3, 0xF3, 0xF8), QColor(0xFF, 0xFF, 0xFF), QColor(0xF3, 0xF3, 0xF8),
                   QColor(0x7E, 0x86, 0x98), QColor::fromRgba(0x14000000)};
const Theme kDark{"dark", QColor(0x28, 0x2C, 0x52), QColor(0x18, 0x19, 0x2E), QColor(0x36, 0x3B, 0x6E),
                  QColor(0x84, 0x89, 0xB1), QColor::fromRgba(0x33000000)};

// A box of the scene: its height at text size 1 (a line of text and its padding), its look.
struct BoxSpec {
    qreal width, lineHeight, radius, blur;
    bool onCard;
    qreal borderWidth;
};

const BoxSpec kBoxes[] = {
    // A card of a line of text; small chips that grow past their patch; two alike that share
    // a look (and its texture).
    {320, 48, 12, 6, false, 0}, {120, 20, 6, 0, true, 1}, {180, 30, 10, 4, true, 0},
    {240, 44, 14, 8, false, 1}, {150, 28, 10, 8, false, 0}, {150, 28, 10, 8, false, 0},
};

class ShadowBoxScene {
public:
    ShadowBoxScene()
    {
        _window.resize(390, 700);
        _window.setColor(kLight.page);
        for (size_t i = 0; i < std::size(kBoxes); ++i) {
            auto *box = new ShadowBoxPainter(_window.contentItem());
            box->setSpill(kBoxes[i].blur + 2);
            box->setShadowBlur(kBoxes[i].blur);
            box->setShadowOffsetY(2);
            box->setTopLeftRadius(kBoxes[i].radius);
            box->setTopRightRadius(kBoxes[i].radius);
            box->setBottomLeftRadius(kBoxes[i].radius);
            box->setBottomRightRadius(kBoxes[i].radius);
            box->setBorderWidth(kBoxes[i].borderWidth);
            _boxes.push_back(box);
        }
        _window.show();
        // Drawn by the window's own renderer, frame after frame (a window not shown yet is
        // grabbed through a scene graph made for each picture).
        exposed = QTest::qWaitForWindowExposed(&_window);
    }

    bool exposed = false;

    // Lays the boxes out one under the other at a text size, in a theme's colours.
    void setTextScale(qreal scale)
    {
        qreal y = 16;
        for (size_t i = 0; i < _boxes.size(); ++i) {
            const BoxSpec &spec = kBoxes[i];
            const qreal spill = _boxes[i]->spill();
            _boxes[i]->setPosition(QPointF(24 - spill, y - spill));
            _boxes[i]->setSize(QSizeF(spec.width + 2 * spill, std::round(spec.lineHeight * scale) + 2 * spill));
            y += std::round(spec.lineHeight * scale) + 14;
        }
    }
    void setTheme(const Theme &theme)
    {
        _window.setColor(theme.page);
        for (size_t i = 0; i < _boxes.size(); ++i) {
            _boxes[i]->setColor(kBoxes[i].onCard ? theme.card : theme.surface);
            _boxes[i]->setShadowColor(theme.shadow);
            _boxes[i]->setBorderColor(theme.border);
        }
    }

    // Draws a frame; each box shows its fill in its middle.
    void frame(const std::string &when)
    {
        const QImage image = _window.grabWindow();
        ASSERT_FALSE(image.isNull()) << when;
        for (size_t i = 0; i < _boxes.size(); ++i) {
            const ShadowBoxPainter *box = _boxes[i];
            const QPointF middle = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
            const QColor shown = image.pixelColor((middle * image.devicePixelRatio()).toPoint());
            EXPECT_EQ(shown.name(), box->color().name()) << when << ", box " << i;
        }
    }

private:
    QQuickWindow _window;
    std::vector<ShadowBoxPainter *> _boxes;
};

TEST(ShadowBoxPainter, TextSizeAndThemeChangeInEveryOrderWithFramesBetween)
{
    ShadowBoxScene scene;
    ASSERT_TRUE(scene.exposed);
    struct Look {
        qreal textScale;
        const Theme *theme;
    };
    const Look looks[] = {{1.0, &kLight}, {1.0, &kDark}, {1.5, &kLight}, {1.5, &kDark}, {2.0, &kLight}, {2.0, &kDark}};
    for (const Look &from : looks) {
        for (const Look &to : looks) {
            if (from.textScale == to.textScale && from.theme == to.theme)
                continue;
            const std::string name = "from " + std::to_string(from.textScale) + ' ' + from.theme->name + " to " +
                                     std::to_string(to.textScale) + ' ' + to.theme->name;
            // The text size, a frame, then the theme; the theme, a frame, then the text size;
            // both before one frame.
            for (int order = 0; order < 3; ++order) {
                scene.setTextScale(from.textScale);
                scene.setTheme(*from.theme);
                scene.frame(name + " (start)");
                if (order == 0) {
                    scene.setTextScale(to.textScale);
                    scene.frame(name + " (text size first)");
                    scene.setTheme(*to.theme);
                } else if (order == 1) {
                    scene.setTheme(*to.theme);
                    scene.frame(name + " (theme first)");
                    scene.setTextScale(to.textScale);
                } else {
                    scene.setTextScale(to.textScale);
                    scene.setTheme(*to.theme);
                }
                scene.frame(name + " (order " + std::to_string(order) + ")");
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

} // namespace
