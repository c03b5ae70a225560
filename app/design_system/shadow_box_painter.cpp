#include "design_system/shadow_box_painter.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tolva {

namespace {

int gPatchesDrawn = 0;

QPainterPath roundedPath(const QRectF &r, qreal tl, qreal tr, qreal bl, qreal br)
{
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

// One pass of a box blur of width 2 * radius + 1 along rows (or columns) of an 8-bit mask,
// from `from` into `to`; what lies outside the mask counts as empty. The columns are swept a
// row at a time (a running sum per column), so both directions read memory in order.
void boxBlurPass(const QImage &from, QImage &to, int radius, bool horizontal)
{
    const int w = from.width(), h = from.height();
    const int window = 2 * radius + 1;
    const qsizetype fromStride = from.bytesPerLine(), toStride = to.bytesPerLine();
    const uchar *const in = from.constBits();
    uchar *const out = to.bits();
    if (horizontal) {
        for (int y = 0; y < h; ++y) {
            const uchar *row = in + y * fromStride;
            uchar *target = out + y * toStride;
            int sum = 0;
            for (int i = 0; i <= std::min(radius, w - 1); ++i)
                sum += row[i];
            for (int x = 0; x < w; ++x) {
                target[x] = uchar(sum / window);
                if (x - radius >= 0)
                    sum -= row[x - radius];
                if (x + radius + 1 < w)
                    sum += row[x + radius + 1];
            }
        }
        return;
    }
    std::vector<int> sums(static_cast<size_t>(w), 0);
    for (int i = 0; i <= std::min(radius, h - 1); ++i) {
        const uchar *row = in + i * fromStride;
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *target = out + y * toStride;
        for (int x = 0; x < w; ++x)
            target[x] = uchar(sums[size_t(x)] / window);
        if (y - radius >= 0) {
            const uchar *row = in + (y - radius) * fromStride;
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] -= row[x];
        }
        if (y + radius + 1 < h) {
            const uchar *row = in + (y + radius + 1) * fromStride;
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += row[x];
        }
    }
}

// A Gaussian blur of standard deviation `sigma` (the canvas's shadowBlur / 2), approached by
// three box blurs.
void gaussianBlur(QImage &mask, qreal sigma)
{
    if (sigma <= 0)
        return;
    constexpr int n = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int smaller = int(std::round(m));
    QImage other(mask.size(), mask.format());
    for (int i = 0; i < n; ++i) {
        const int radius = ((i < smaller ? lower : upper) - 1) / 2;
        if (radius <= 0)
            continue;
        boxBlurPass(mask, other, radius, true);
        boxBlurPass(other, mask, radius, false);
    }
}

// The shadow of `path` in `color`, blurred: the shape's coverage is blurred as one 8-bit mask
// (a blur is linear, and every channel of a one-colour shape is its coverage times the colour),
// then tinted.
QImage shadowOf(const QPainterPath &path, const QColor &color, qreal blur, QSize size)
{
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Qt::black);
    p.end();
    gaussianBlur(mask, blur / 2);
    const QRgb shade = qPremultiply(color.rgba());
    const int sa = qAlpha(shade), sr = qRed(shade), sg = qGreen(shade), sb = qBlue(shade);
    auto scaled = [](int channel, int coverage) { return (channel * coverage + 127) / 255; };
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar *coverage = mask.constScanLine(y);
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int c = coverage[x];
            target[x] = qRgba(scaled(sr, c), scaled(sg, c), scaled(sb, c), scaled(sa, c));
        }
    }
    return image;
}

struct Look {
    qreal spill, blur, offsetX, offsetY, tl, tr, bl, br, borderWidth;
    QColor color, shadowColor, borderColor;
};

QImage drawPatch(const Look &look, int width, int height)
{
    ++gPatchesDrawn;
    const qreal s = look.spill;
    const QPainterPath path = roundedPath(QRectF(s, s, width - 2 * s, height - 2 * s), look.tl, look.tr, look.bl, look.br);
    const bool shadow = look.blur > 0 || look.offsetX != 0 || look.offsetY != 0;
    QImage image;
    if (shadow && look.shadowColor.alpha() > 0 && look.color.alpha() > 0) {
        // As a canvas does: the shadow of the filled shape, as opaque as the fill.
        QColor shade = look.shadowColor;
        shade.setAlphaF(shade.alphaF() * look.color.alphaF());
        image = shadowOf(path.translated(look.offsetX, look.offsetY), shade, look.blur, QSize(width, height));
    } else {
        image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, look.color);
    if (look.borderWidth > 0)
        p.strokePath(path, QPen(look.borderColor, look.borderWidth));
    return image;
}

// Patches by look; a handful of looks exist, the cache stays small.
QHash<QString, QImage> &patchCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// Textures by window and look, shared by the boxes of one look; the last node that uses one
// frees it (on the thread that renders).
struct TextureKey {
    const QQuickWindow *window;
    QString look;
    bool operator==(const TextureKey &) const = default;
};
size_t qHash(const TextureKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.window, k.look);
}
QMutex gTexturesLock;
QHash<TextureKey, std::weak_ptr<QSGTexture>> &textureCache()
{
    static QHash<TextureKey, std::weak_ptr<QSGTexture>> cache;
    return cache;
}

std::shared_ptr<QSGTexture> sharedTexture(QQuickWindow *window, const QString &look, const QImage &patch)
{
    QMutexLocker lock(&gTexturesLock);
    auto &cache = textureCache();
    const TextureKey key{window, look};
    if (auto texture = cache.value(key).lock())
        return texture;
    // Expired entries go before a new one comes in: the cache holds only what nodes use.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->expired() ? cache.erase(it) : std::next(it);
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(patch));
    cache.insert(key, texture);
    return texture;
}

// The nodes of one box: its look's texture, kept while the box shows it.
class PatchNode : public QSGNode {
public:
    // The segments go before the texture they draw.
    ~PatchNode() override
    {
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }
    QString look;
    std::shared_ptr<QSGTexture> texture;
};

// A dimension of the item cut into nine-patch segments: source and target edges.
struct Cut {
    std::vector<std::pair<int, int>> source;
    std::vector<std::pair<qreal, qreal>> target;
};

Cut cutOf(int patch, int border, qreal size, bool stretch)
{
    Cut c;
    if (!stretch) {
        c.source = {{0, patch}};
        c.target = {{0, size}};
        return c;
    }
    c.source = {{0, border}, {border, border + 1}, {border + 1, patch}};
    const qreal b = border;
    c.target = {{0, b}, {b, size - b}, {size - b, size}};
    return c;
}

} // namespace

ShadowBoxPainter::ShadowBoxPainter(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

int ShadowBoxPainter::patchesDrawn() const
{
    return gPatchesDrawn;
}

QSGNode *ShadowBoxPainter::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<PatchNode *>(old);
    const qreal W = width(), H = height();
    const qreal s = std::max<qreal>(0, _spill);
    const qreal w = W - 2 * s, h = H - 2 * s;
    if (w <= 0 || h <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    const qreal limit = std::min(w, h) / 2;
    auto radius = [limit](qreal r) { return std::clamp<qreal>(std::round(r * 2) / 2, 0, limit); };
    Look look{s,          std::max<qreal>(0, _blur), _offsetX,          _offsetY,           radius(_topLeft),
              radius(_topRight), radius(_bottomLeft), radius(_bottomRight), std::max<qreal>(0, _borderWidth),
              _color,     _shadowColor,              _borderColor};
    // Rows and columns beyond `border` from each edge are alike (straight edges of the box and
    // of its shadow): the patch keeps one of them, stretched to the box's size.
    const qreal largest = std::max({look.tl, look.tr, look.bl, look.br});
    const int border = int(std::ceil(s + largest + 1.5 * look.blur + std::max(std::abs(_offsetX), std::abs(_offsetY)) + look.borderWidth)) + 1;
    const int full = 2 * border + 1;
    const bool stretchX = W >= full, stretchY = H >= full;
    const int pw = stretchX ? full : int(std::ceil(W));
    const int ph = stretchY ? full : int(std::ceil(H));
    const QString key = QStringLiteral("%1x%2 %3 %4 %5,%6 %7/%8/%9/%10 %11 %12 %13 %14")
                            .arg(pw)
                            .arg(ph)
                            .arg(s)
                            .arg(look.blur)
                            .arg(_offsetX)
                            .arg(_offsetY)
                            .arg(look.tl)
                            .arg(look.tr)
                            .arg(look.bl)
                            .arg(look.br)
                            .arg(look.borderWidth)
                            .arg(_color.rgba())
                            .arg(_shadowColor.rgba())
                            .arg(_borderColor.rgba());
    auto &cache = patchCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(key, drawPatch(look, pw, ph));
    }
    const Cut xs = cutOf(pw, border, W, stretchX);
    const Cut ys = cutOf(ph, border, H, stretchY);
    std::vector<std::pair<QRectF, QRectF>> segments; // target, source
    for (size_t j = 0; j < ys.source.size(); ++j) {
        for (size_t i = 0; i < xs.source.size(); ++i) {
            const QRectF target(QPointF(xs.target[i].first, ys.target[j].first), QPointF(xs.target[i].second, ys.target[j].second));
            if (!target.isEmpty())
                segments.emplace_back(target, QRectF(QPointF(xs.source[i].first, ys.source[j].first),
                                                     QPointF(xs.source[i].second, ys.source[j].second)));
        }
    }
    // A box that crossed the size of its patch gets new nodes: the software renderer does not
    // draw segments added to, or removed from, a node that it already shows.
    if (node && node->childCount() != int(segments.size())) {
        delete node;
        node = nullptr;
    }
    if (!node)
        node = new PatchNode;
    // The texture of the previous look lives until no segment points to it: the renderer
    // compares a segment's new material with its neighbours' (still the old texture) as each
    // one changes.
    std::shared_ptr<QSGTexture> previous;
    if (!node->texture || node->look != key) {
        node->look = key;
        previous = std::exchange(node->texture, sharedTexture(window(), key, *it));
    }
    auto *child = static_cast<QSGImageNode *>(node->firstChild());
    for (const auto &[target, source] : segments) {
        if (!child) {
            child = window()->createImageNode();
            child->setFiltering(QSGTexture::Nearest);
            node->appendChildNode(child);
        }
        child->setTexture(node->texture.get());
        child->setRect(target);
        child->setSourceRect(source);
        child = static_cast<QSGImageNode *>(child->nextSibling());
    }
    return node;
}

} // namespace tolva

// Its own object: a program that uses nothing of Qt Quick (the reminder agent) then links none.
#include "moc_shadow_box_painter.cpp"
