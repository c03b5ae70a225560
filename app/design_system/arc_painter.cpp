#include "design_system/arc_painter.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tolva {

ArcPainter::ArcPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArcPainter::paint(QPainter *painter)
{
    const qreal radius = (std::min(width(), height()) - _strokeWidth) / 2;
    if (radius <= 0 || _strokeWidth <= 0 || _spanAngle == 0 || _color.alpha() == 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(_color, _strokeWidth, Qt::SolidLine, _roundCap ? Qt::RoundCap : Qt::FlatCap));
    painter->setBrush(Qt::NoBrush);
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    if (std::abs(_spanAngle) >= 360) {
        painter->drawEllipse(circle);
        return;
    }
    // QPainter counts sixteenths of a degree, anticlockwise.
    painter->drawArc(circle, int(std::lround(-_startAngle * 16)), int(std::lround(-_spanAngle * 16)));
}

} // namespace tolva

// Its own object: a program that uses nothing of Qt Quick (the reminder agent) then links none.
#include "moc_arc_painter.cpp"
