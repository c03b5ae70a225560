#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// An arc of the largest circle the item holds, drawn inside it with a pen of `strokeWidth`:
// from `startAngle` over `spanAngle` degrees, both clockwise from three o'clock (-90 is the
// top), with round or flat ends. The spinner and the progress ring. A painted item rather than
// a Canvas: a Canvas's first paint sets up its script context, and on an X display asks for an
// OpenGL context, some twenty milliseconds on the window's thread while the start shows its
// splash.
class ArcPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY arcChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY arcChanged)
    Q_PROPERTY(qreal startAngle READ startAngle WRITE setStartAngle NOTIFY arcChanged)
    Q_PROPERTY(qreal spanAngle READ spanAngle WRITE setSpanAngle NOTIFY arcChanged)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY arcChanged)
public:
    explicit ArcPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QColor color() const { return _color; }
    qreal strokeWidth() const { return _strokeWidth; }
    qreal startAngle() const { return _startAngle; }
    qreal spanAngle() const { return _spanAngle; }
    bool roundCap() const { return _roundCap; }
    void setColor(const QColor &v) { set(_color, v); }
    void setStrokeWidth(qreal v) { set(_strokeWidth, v); }
    void setStartAngle(qreal v) { set(_startAngle, v); }
    void setSpanAngle(qreal v) { set(_spanAngle, v); }
    void setRoundCap(bool v) { set(_roundCap, v); }

signals:
    void arcChanged();

private:
    template <class T>
    void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit arcChanged();
        update();
    }

    QColor _color = Qt::black;
    qreal _strokeWidth = 3;
    qreal _startAngle = -90;
    qreal _spanAngle = 360;
    bool _roundCap = false;
};

} // namespace tolva
