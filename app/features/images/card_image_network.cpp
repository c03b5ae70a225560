/*
 * Gives the QML engine network managers whose responses are cached on disk in one folder, which is
 * the card-image folder when none is given.
 */
#include "features/images/card_image_network.h"

#include "core/storage/app_directories.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>

namespace tolva {

QString cardImageCacheFolder()
{
    return dirs::caches() + QStringLiteral("/card_images");
}

CardImageNetworkFactory::CardImageNetworkFactory(QString cacheFolder)
    : _cacheFolder(cacheFolder.isEmpty() ? cardImageCacheFolder() : std::move(cacheFolder))
{
}

QNetworkAccessManager *CardImageNetworkFactory::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Parented to its manager, so it is deleted with it.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(_cacheFolder);
    manager->setCache(cache);
    return manager;
}

} // namespace tolva
