#include "design_system/tolva_icons.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace tolva {

QString TolvaIcons::tinted(const QUrl &asset, int pixelSize, const QColor &color)
{
    if (pixelSize <= 0 || asset.isEmpty())
        return {};
    const QString key = asset.toString() + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|')
        + color.name(QColor::HexArgb);
    if (const auto it = _tinted.constFind(key); it != _tinted.constEnd())
        return *it;

    const QString file = asset.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + asset.path()
                                                               : asset.toLocalFile();
    QImageReader reader(file);
    const QSize natural = reader.size();
    QSize target(pixelSize, pixelSize);
    if (natural.isValid() && !natural.isEmpty())
        target = natural.scaled(target, Qt::KeepAspectRatio);
    reader.setScaledSize(target);
    QImage source = reader.read();
    if (source.isNull())
        return {};

    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((pixelSize - source.width()) / 2, (pixelSize - source.height()) / 2, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    _tinted.insert(key, url);
    return url;
}

} // namespace tolva
