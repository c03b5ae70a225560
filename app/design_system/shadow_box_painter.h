#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// The picture of TolvaShadowBox: a filled rounded box, its border and one soft shadow. The
// blur is computed once per look (radii, blur, offsets, colours, border) into a nine-patch
// image shared by every box of that look; a box of another size stretches the patch's middle,
// so a layout that settles over a few frames costs no blur at all. The patch is drawn by up to
// nine scene-graph image nodes over one texture per look and window: nothing of the box's own
// size is kept (a painted item would keep a picture of its whole size, and the software scene
// graph a copy of it). The item covers the box and the shadow's spill around it: `spill` on
// every side.
class ShadowBoxPainter : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY lookChanged)
    Q_PROPERTY(qreal spill READ spill WRITE setSpill NOTIFY lookChanged)
    Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
public:
    explicit ShadowBoxPainter(QQuickItem *parent = nullptr);

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

    QColor color() const { return _color; }
    QColor shadowColor() const { return _shadowColor; }
    qreal shadowBlur() const { return _blur; }
    qreal shadowOffsetX() const { return _offsetX; }
    qreal shadowOffsetY() const { return _offsetY; }
    qreal spill() const { return _spill; }
    qreal topLeftRadius() const { return _topLeft; }
    qreal topRightRadius() const { return _topRight; }
    qreal bottomLeftRadius() const { return _bottomLeft; }
    qreal bottomRightRadius() const { return _bottomRight; }
    QColor borderColor() const { return _borderColor; }
    qreal borderWidth() const { return _borderWidth; }

    void setColor(const QColor &c) { set(_color, c); }
    void setShadowColor(const QColor &c) { set(_shadowColor, c); }
    void setShadowBlur(qreal v) { set(_blur, v); }
    void setShadowOffsetX(qreal v) { set(_offsetX, v); }
    void setShadowOffsetY(qreal v) { set(_offsetY, v); }
    void setSpill(qreal v) { set(_spill, v); }
    void setTopLeftRadius(qreal v) { set(_topLeft, v); }
    void setTopRightRadius(qreal v) { set(_topRight, v); }
    void setBottomLeftRadius(qreal v) { set(_bottomLeft, v); }
    void setBottomRightRadius(qreal v) { set(_bottomRight, v); }
    void setBorderColor(const QColor &c) { set(_borderColor, c); }
    void setBorderWidth(qreal v) { set(_borderWidth, v); }

    // How many patches were drawn since the start (each one blurs once), for tests.
    Q_INVOKABLE int patchesDrawn() const;

signals:
    void lookChanged();

private:
    template <class T>
    void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit lookChanged();
        update();
    }

    QColor _color = Qt::white;
    QColor _shadowColor = QColor(0, 0, 0, 0x14);
    qreal _blur = 0;
    qreal _offsetX = 0;
    qreal _offsetY = 0;
    qreal _spill = 0;
    qreal _topLeft = 0;
    qreal _topRight = 0;
    qreal _bottomLeft = 0;
    qreal _bottomRight = 0;
    QColor _borderColor = Qt::transparent;
    qreal _borderWidth = 0;
};

} // namespace tolva
