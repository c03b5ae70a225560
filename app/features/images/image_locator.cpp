/*
 * Turns a card's image field into a picture source. An address starting with "http" becomes
 * remote, and any other name becomes a path among the shipped card pictures, dropped when
 * isSafeAssetPath refuses it.
 */
#include "features/images/image_locator.h"

#include "core/utils/asset_path.h"
#include "features/audio/sound_locator.h"

namespace tolva {

QString CardImageSource::toString() const
{
    return QLatin1String(kind == Kind::bundled ? "BundledImage(" : "RemoteImage(") + value + QLatin1Char(')');
}

ImageLocator::ImageLocator(QString storeBaseUrl)
    : _storeBaseUrl(std::move(storeBaseUrl))
{
}

const ImageLocator &ImageLocator::instance()
{
    // Built once, with AppConfig's default store base.
    static const ImageLocator locator;
    return locator;
}

QString ImageLocator::bundledImagePath(const QString &image)
{
    return QStringLiteral("data/assets/images/cardImg/") + image;
}

QString ImageLocator::s3ImageUrl(qint64 cardId) const
{
    return _storeBaseUrl + QStringLiteral("raw/") + QString::number(cardId) + QStringLiteral("/mobile.jpg");
}

std::optional<CardImageSource> ImageLocator::resolve(const CardRow &card) const
{
    if (!card.image || card.image->isEmpty())
        return std::nullopt;
    const QString &image = *card.image;
    // Ids up to kLastCourseCardId ignore the stored address: card 42 with any http image resolves
    // to the store base followed by raw/42/mobile.jpg.
    if (image.startsWith(QLatin1String("http"))) {
        // A course card's picture comes from the store, whatever address it carries.
        if (card.id > kLastCourseCardId)
            return CardImageSource::remoteImage(image);
        return CardImageSource::remoteImage(s3ImageUrl(card.id));
    }
    const QString path = bundledImagePath(image);
    if (!isSafeAssetPath(path))
        return std::nullopt;
    return CardImageSource::bundledImage(path);
}

} // namespace tolva
