#pragma once

// Where a card's picture comes from: a file shipped with the application, or a remote image on
// the maker's image store (a course card) or at the learner's own address (a learner's card).

#include "features/product/app_config.h"
#include "features/cards/card_row.h"

#include <QString>

#include <optional>

namespace tolva {

struct CardImageSource {
    enum class Kind { bundled, remote };
    Kind kind = Kind::bundled;
    // Asset path below "assets/", or URL.
    QString value;

    static CardImageSource bundledImage(QString assetPath) { return {Kind::bundled, std::move(assetPath)}; }
    static CardImageSource remoteImage(QString url) { return {Kind::remote, std::move(url)}; }
    // "BundledImage(data/assets/images/cardImg/house.png)"
    QString toString() const;
    bool operator==(const CardImageSource &) const = default;
};

class ImageLocator {
public:
    explicit ImageLocator(QString storeBaseUrl = AppConfig{}.cardImageBaseUrl);
    static const ImageLocator &instance();

    // None for a card without a picture, and for a shipped name that would leave the assets
    // folder ("../x", "/x", "qrc:/x").
    std::optional<CardImageSource> resolve(const CardRow &card) const;
    // "data/assets/images/cardImg/" + image
    static QString bundledImagePath(const QString &image);
    // "<store base>raw/<id>/mobile.jpg"
    QString s3ImageUrl(qint64 cardId) const;

private:
    QString _storeBaseUrl;
};

} // namespace tolva
