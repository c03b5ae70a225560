#include "render_checks.h"

#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QTextDocumentFragment>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tolva::render {

namespace {

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// The kit's icon (TolvaIcon) drawn in one colour, unless it only decorates the text beside it.
bool isTintedIcon(const QQuickItem *item)
{
    return item->property("asset").isValid() && item->property("tinted").toBool() && !item->property("decorative").toBool();
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        opacity *= p->opacity();
    return opacity;
}

enum class Cut {
    // What the window shows: cut by every clipping item.
    painted,
    // What the lists and pages that scroll show, whether they clip or not: the rest is
    // reached by scrolling.
    scrolled,
    // Both.
    both,
};

// What the item paints, in the window's coordinates, cut as `cut` says.
QRectF shownRect(const QQuickItem *item, const QRectF &window, Cut cut = Cut::painted)
{
    QRectF box = item->mapRectToScene(item->boundingRect());
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (cut != Cut::scrolled && p->clip())
            box &= p->mapRectToScene(p->clipRect());
        if (cut != Cut::painted && p->inherits("QQuickFlickable")) {
            // Only along the directions in which it scrolls.
            const QRectF view = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
            const bool across = p->property("contentWidth").toReal() > p->width() + 1;
            const bool down = p->property("contentHeight").toReal() > p->height() + 1 || !across;
            if (across)
                box.setCoords(std::max(box.left(), view.left()), box.top(), std::min(box.right(), view.right()), box.bottom());
            if (down)
                box.setCoords(box.left(), std::max(box.top(), view.top()), box.right(), std::min(box.bottom(), view.bottom()));
            if (box.width() < 0 || box.height() < 0)
                box = QRectF();
        }
    }
    return box & window;
}

// Where to look for the item in the sources: its file and the names around it.
QString describe(const QQuickItem *item)
{
    QStringList names;
    for (const QQuickItem *p = item; p && names.size() < 3; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            names << p->objectName();
    }
    const QQmlContext *context = qmlContext(item);
    const QString file = context ? context->baseUrl().fileName() : QString();
    QString text = item->property("text").toString().simplified();
    if (text.size() > 32)
        text = text.left(31) + QChar(0x2026);
    return QStringLiteral("\"%1\" (%2%3%4)")
        .arg(text.isEmpty() ? item->property("asset").toUrl().fileName() : text, file,
             names.isEmpty() ? QString() : QStringLiteral(", in "), names.join(QStringLiteral(" < ")));
}

bool isLargeText(const QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
}

struct Rgb {
    double r, g, b;
};

Rgb rgbOf(const QColor &c) { return {c.redF() * 255, c.greenF() * 255, c.blueF() * 255}; }

// The pixels of a box of the window.
class Patch {
public:
    Patch(const QImage &image, const QRect &box)
    {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x)
                _pixels.push_back(line[x]);
        }
    }

    // The colour that most of the box shows: the background behind a text or an icon.
    QColor background() const
    {
        QHash<QRgb, int> bins;
        for (QRgb p : _pixels)
            ++bins[bin(p)];
        QRgb best = 0;
        int count = -1;
        for (auto it = bins.cbegin(); it != bins.cend(); ++it) {
            if (it.value() > count) {
                best = it.key();
                count = it.value();
            }
        }
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (QRgb p : _pixels) {
            if (bin(p) == best) {
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
                ++n;
            }
        }
        return n ? QColor(qRound(r / n), qRound(g / n), qRound(b / n)) : QColor(Qt::white);
    }

    // Whether some pixel of the box lies at least halfway from the background towards `ink`
    // (a glyph's stem or an icon's stroke), so that the item is not hidden under another one.
    bool shows(const QColor &ink, const QColor &background) const
    {
        const Rgb i = rgbOf(ink), bg = rgbOf(background);
        const Rgb d{i.r - bg.r, i.g - bg.g, i.b - bg.b};
        const double length2 = d.r * d.r + d.g * d.g + d.b * d.b;
        // Ink that hardly differs from its background cannot be told apart from it: it shows
        // wherever the item is, and fails the ratio.
        if (length2 < 12 * 12)
            return true;
        const double tolerance = 0.25 * std::sqrt(length2) + 10;
        return std::any_of(_pixels.begin(), _pixels.end(), [&](QRgb p) {
            const Rgb v{qRed(p) - bg.r, qGreen(p) - bg.g, qBlue(p) - bg.b};
            const double t = (v.r * d.r + v.g * d.g + v.b * d.b) / length2;
            if (t < 0.5)
                return false;
            const Rgb rest{v.r - t * d.r, v.g - t * d.g, v.b - t * d.b};
            return std::sqrt(rest.r * rest.r + rest.g * rest.g + rest.b * rest.b) <= tolerance;
        });
    }

    // The contrast of the pixel that stands out most from the background: what a text too small
    // or too thin to reach its colour shows.
    double strongestContrast(const QColor &background) const
    {
        double best = 1;
        for (QRgb p : _pixels)
            best = std::max(best, contrastRatio(QColor(p), background));
        return best;
    }

    bool empty() const { return _pixels.empty(); }

private:
    static QRgb bin(QRgb p) { return qRgb(qRed(p) >> 3, qGreen(p) >> 3, qBlue(p) >> 3); }
    std::vector<QRgb> _pixels;
};

// Colours that a text's markup sets on parts of it.
QList<QColor> markupColours(const QString &text)
{
    static const QRegularExpression colour(QStringLiteral(R"((?:color\s*=\s*["']?|color\s*:\s*)(#[0-9A-Fa-f]{3,8}|[A-Za-z]+))"));
    QList<QColor> out;
    for (auto it = colour.globalMatch(text); it.hasNext();) {
        const QColor c = QColor::fromString(it.next().captured(1));
        if (c.isValid() && !out.contains(c))
            out << c;
    }
    return out;
}

// The width of the text's widest word, which wrapping cannot break without cutting it.
qreal widestWord(const QQuickItem *item)
{
    QString text = item->property("text").toString();
    if (item->property("textFormat").toInt() != Qt::PlainText && text.contains(QLatin1Char('<')))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    const QFontMetricsF metrics(item->property("font").value<QFont>());
    qreal widest = 0;
    // A zero-width space is where a word without blanks may break (an address between its parts).
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

// The nearest list or page around the item that scrolls vertically.
QQuickItem *scrollingPage(const QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable") && p->property("contentHeight").toReal() > p->height() + 1)
            return p;
    }
    return nullptr;
}

bool takesTab(const QQuickItem *item)
{
    if (!item->isVisible() || !item->isEnabled())
        return false;
    if (item->activeFocusOnTab())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), takesTab);
}

// Whether the keyboard brings the rest of a page into view: Tab reaches a control inside it
// (which the page then shows), or End pressed where the focus is scrolls it (tried, then undone).
bool keyboardScrolls(QQuickItem *page)
{
    if (takesTab(page))
        return true;
    QQuickWindow *window = page->window();
    if (!window || !window->activeFocusItem())
        return false;
    const qreal before = page->property("contentY").toReal();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
    const bool moved = !qFuzzyCompare(page->property("contentY").toReal() + 1, before + 1);
    page->setProperty("contentY", before);
    return moved;
}

} // namespace

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// What is for reading while a layer covers the screen: a dialog or a sheet (the popups' layer),
// or the coach mark (its bubble, and the control that its veil leaves uncovered). Everything
// else lies under a veil. Null when nothing covers the screen.
struct Cover {
    QList<const QQuickItem *> layers;
    QRectF uncovered;
};

std::optional<Cover> coverOf(QQuickItem *root)
{
    Cover cover;
    const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == QLatin1String("coachMarkOverlay")) {
            cover.layers << item;
            cover.uncovered = item->property("targetRect").toRectF();
            return;
        }
        if (item->inherits("QQuickOverlay")) {
            const auto children = item->childItems();
            if (std::any_of(children.begin(), children.end(), [](const QQuickItem *c) { return c->isVisible(); }))
                cover.layers << item;
            return;
        }
        for (QQuickItem *child : item->childItems())
            find(child);
    };
    find(root);
    if (cover.layers.isEmpty())
        return std::nullopt;
    return cover;
}

bool inside(const QQuickItem *item, const QList<const QQuickItem *> &layers)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (layers.contains(p))
            return true;
    }
    return false;
}

} // namespace

QStringList contrastProblems(QQuickItem *root, const QImage &grab, qreal pixelRatio)
{
    const QImage image = grab.convertToFormat(QImage::Format_ARGB32);
    const QRectF window(QPointF(0, 0), QSizeF(image.size()) / pixelRatio);
    const std::optional<Cover> cover = coverOf(root);
    QStringList problems;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // A disabled control is exempt; a hidden or transparent item shows nothing.
        if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled())
            return;
        const bool text = isText(item) && !item->property("text").toString().trimmed().isEmpty();
        const bool icon = !text && isTintedIcon(item);
        const bool veiled = cover && !inside(item, cover->layers)
            && !cover->uncovered.contains(item->mapRectToScene(item->boundingRect()));
        if ((text || icon) && !veiled) {
            const QRectF shown = shownRect(item, window);
            const QRect box(QPoint(int(std::floor(shown.left() * pixelRatio)), int(std::floor(shown.top() * pixelRatio))),
                            QPoint(int(std::ceil(shown.right() * pixelRatio)) - 1, int(std::ceil(shown.bottom() * pixelRatio)) - 1));
            const Patch patch(image, box & image.rect());
            if (!patch.empty() && shown.width() >= 1 && shown.height() >= 1) {
                const QColor background = patch.background();
                const qreal opacity = effectiveOpacity(item);
                QList<QColor> inks{item->property("color").value<QColor>()};
                if (text) {
                    const QString content = item->property("text").toString();
                    if (content.contains(QLatin1String("<a ")) && item->property("linkColor").isValid())
                        inks << item->property("linkColor").value<QColor>();
                    if (content.contains(QLatin1Char('<')))
                        inks << markupColours(content);
                }
                const double needed = icon ? 3.0 : isLargeText(item) ? 3.0 : 4.5;
                for (QColor ink : inks) {
                    if (ink.alpha() == 0)
                        continue;
                    ink.setAlphaF(float(ink.alphaF() * opacity));
                    const QColor shownInk = over(ink, background);
                    if (!patch.shows(shownInk, background))
                        continue;
                    const double ratio = contrastRatio(shownInk, background);
                    // Measured from the pixels: a text too small for its strokes to reach their
                    // colour reads fainter than its colour says.
                    const double drawn = text ? patch.strongestContrast(background) : ratio;
                    if (ratio >= needed && drawn < needed)
                        problems << QStringLiteral("contrast %1:1 drawn (its colour gives %2:1; needs %3:1) of text %4 %5 on %6 at %7,%8")
                                        .arg(drawn, 0, 'f', 2)
                                        .arg(ratio, 0, 'f', 2)
                                        .arg(needed, 0, 'f', 1)
                                        .arg(describe(item), ink.name(QColor::HexArgb), background.name())
                                        .arg(qRound(shown.x()))
                                        .arg(qRound(shown.y()));
                    if (ratio < needed)
                        problems << QStringLiteral("contrast %1:1 (needs %2:1) of %3 %4 %5 on %6 at %7,%8")
                                        .arg(ratio, 0, 'f', 2)
                                        .arg(needed, 0, 'f', 1)
                                        .arg(icon ? QStringLiteral("icon") : QStringLiteral("text"), describe(item),
                                             ink.name(QColor::HexArgb), background.name())
                                        .arg(qRound(shown.x()))
                                        .arg(qRound(shown.y()));
                }
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return problems;
}

QStringList clippingProblems(QQuickItem *root)
{
    const QRectF window(QPointF(0, 0), root->window() ? QSizeF(root->window()->size()) : root->size());
    QStringList problems;
    QHash<QQuickItem *, bool> scrolledByKeyboard;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty()) {
            const bool wraps = item->property("wrapMode").toInt() != 0;
            const bool elides = item->property("elide").toInt() != 0;
            const qreal implicitWidth = item->implicitWidth();
            // Out of the window or scrolled out of its list: not shown, nothing to cut.
            const QRectF scrolled = shownRect(item, window, Cut::scrolled);
            if (!scrolled.isEmpty()) {
                const QRectF painted = shownRect(item, QRectF(-1e6, -1e6, 2e6, 2e6), Cut::scrolled);
                const QRectF shown = shownRect(item, window, Cut::both);
                // Anywhere: a text that may break anywhere (a card's overlong word). Not an e-mail
                // address: it breaks between its parts, a reader loses it cut inside one.
                const QString shownText = item->property("text").toString();
                const bool address = shownText.contains(QLatin1Char('@')) && !shownText.contains(QRegularExpression(QStringLiteral("\\s")));
                const bool anywhere = item->property("wrapMode").toInt() == 3 && !address;
                const qreal longestWord = wraps && !anywhere ? widestWord(item) : 0;
                if (!wraps && !elides && implicitWidth > item->width() + 1)
                    problems << QStringLiteral("text wider than its box (%1 > %2): %3")
                                    .arg(qRound(implicitWidth))
                                    .arg(qRound(item->width()))
                                    .arg(describe(item));
                else if (wraps && longestWord > item->width() + 1)
                    problems << QStringLiteral("a word wider than its box (%1 > %2), broken in two: %3")
                                    .arg(qRound(longestWord))
                                    .arg(qRound(item->width()))
                                    .arg(describe(item));
                else if (!elides && item->property("truncated").toBool())
                    problems << QStringLiteral("text cut after %1 lines: %2")
                                    .arg(item->property("maximumLineCount").toInt())
                                    .arg(describe(item));
                else if (shown.width() < painted.width() - 1 || shown.height() < painted.height() - 1)
                    problems << QStringLiteral("text cut to %1x%2 of %3x%4: %5")
                                    .arg(qRound(shown.width()))
                                    .arg(qRound(shown.height()))
                                    .arg(qRound(painted.width()))
                                    .arg(qRound(painted.height()))
                                    .arg(describe(item));
                else if (QQuickItem *page = scrollingPage(item)) {
                    // Cut by the edge of a page that scrolls: the rest is there for whoever can
                    // scroll it, but not for the keyboard if the page does not follow it.
                    const QRectF whole = item->mapRectToScene(item->boundingRect()) & window;
                    const QRectF inView = shownRect(item, window);
                    if (!inView.isEmpty() && (inView.height() < whole.height() - 1 || inView.width() < whole.width() - 1)) {
                        auto known = scrolledByKeyboard.find(page);
                        if (known == scrolledByKeyboard.end())
                            known = scrolledByKeyboard.insert(page, keyboardScrolls(page));
                        if (!*known)
                            problems << QStringLiteral("text cut to %1x%2 of %3x%4 by a page that only the mouse scrolls: %5")
                                            .arg(qRound(inView.width()))
                                            .arg(qRound(inView.height()))
                                            .arg(qRound(whole.width()))
                                            .arg(qRound(whole.height()))
                                            .arg(describe(item));
                    }
                }
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return problems;
}

} // namespace tolva::render
