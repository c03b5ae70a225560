#pragma once

// Network access of the QML engine: remote card pictures go through a disk cache in the cache
// folder ("card_images"), whose size and lifetime are the cache's own.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace tolva {

// The folder of the downloaded card pictures: the cache folder's "card_images".
QString cardImageCacheFolder();

class CardImageNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    // Without a folder: cardImageCacheFolder().
    explicit CardImageNetworkFactory(QString cacheFolder = {});
    QNetworkAccessManager *create(QObject *parent) override;

private:
    QString _cacheFolder;
};

} // namespace tolva
