#pragma once

// The on-device copies of card sounds, keyed by file name. Every operation reports instead of
// throwing: a lookup that fails answers none, a download that fails answers false.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

class SoundCache {
public:
    virtual ~SoundCache() = default;

    // The copy's "file:" URI when it exists and is not empty.
    virtual std::optional<QString> cachedFileUrl(const QString &fileName) const = 0;
    // Downloads `url` into the cache as `fileName`; joins a download of that file in flight.
    // True when the file is now in the cache.
    virtual QCoro::Task<bool> store(QString url, QString fileName) = 0;
    virtual bool isDownloading(const QString &fileName) const = 0;
    // Whether the store has the file: true for 200, false for any other status, none when no
    // answer came (time limit, no connection).
    virtual QCoro::Task<std::optional<bool>> remoteExists(QString url) = 0;
    virtual void evict(const QString &fileName) = 0;
};

} // namespace tolva
