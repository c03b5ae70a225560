/*
 * Builds and reads tinted icon addresses and paints them: tinted() appends a tint query holding
 * the colour as #aarrggbb, tintOf() reads that colour back, and tint() repaints an image in one
 * colour.
 */
#include "design_system/tolva_icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QUrlQuery>

namespace tolva {

namespace {

const QString kTint = QStringLiteral("tint");

} // namespace

QString TolvaIcons::tinted(const QUrl &asset, const QColor &color) const
{
    // A qrc address maps to a ':'-prefixed resource path; any other address is read as a local
    // file, which is empty for schemes other than file.
    const QString file = asset.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + asset.path() : asset.toLocalFile();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    QUrl address = asset;
    QUrlQuery query;
    query.addQueryItem(kTint, color.name(QColor::HexArgb));
    address.setQuery(query);
    return address.toString(QUrl::FullyEncoded);
}

std::optional<QColor> TolvaIcons::tintOf(const QUrl &address)
{
    const QUrlQuery query(address);
    if (!query.hasQueryItem(kTint))
        return std::nullopt;
    const QColor color = QColor::fromString(query.queryItemValue(kTint, QUrl::FullyDecoded));
    return color.isValid() ? std::optional(color) : std::nullopt;
}

QImage TolvaIcons::tint(const QImage &source, int side, const QColor &color)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((side - source.width()) / 2, (side - source.height()) / 2, source);
    // SourceIn keeps the drawn pixels' alpha and replaces their colour, so the icon's coverage
    // survives; the centring uses integer halves, e.g. a 20-pixel source in a 24-pixel square
    // lands at 2.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

} // namespace tolva
