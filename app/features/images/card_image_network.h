#pragma once

// Network access of the QML engine: remote card pictures go through a disk cache in the cache
// folder ("card_images"), whose size and lifetime are the cache's own.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace tolva {

class CardImageNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    // Without a folder: the cache folder's "card_images".
    explicit CardImageNetworkFactory(QString cacheFolder = {});
    QNetworkAccessManager *create(QObject *parent) override;

private:
    QString _cacheFolder;
};

} // namespace tolva
