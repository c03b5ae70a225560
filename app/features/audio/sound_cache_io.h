#pragma once

// The sound cache in the application-support folder ("card_sounds"), filled by downloads from
// the remote store. A download writes "<file>.part" and renames it, so a half-written file is
// never seen; at most one download per file runs, and later callers wait for it.

#include "core/network/http_send.h"
#include "core/one_shot.h"
#include "features/audio/sound_cache.h"

#include <QHash>

#include <memory>

namespace tolva {

inline constexpr qint64 kSoundDownloadLimitMs = 20000;
inline constexpr qint64 kSoundProbeLimitMs = 5000;

class FileSoundCache final : public SoundCache {
public:
    // Without a folder: the application-support folder's "card_sounds".
    explicit FileSoundCache(QString directory = {});

    const QString &directory() const { return _directory; }
    QString cacheFilePath(const QString &fileName) const;

    std::optional<QString> cachedFileUrl(const QString &fileName) const override;
    QCoro::Task<bool> store(QString url, QString fileName) override;
    bool isDownloading(const QString &fileName) const override;
    QCoro::Task<std::optional<bool>> remoteExists(QString url) override;
    void evict(const QString &fileName) override;

    // The largest sound kept (kHttpBodyMaxBytes); tests lower it.
    static void setMaxBytesForTests(qint64 maxBytes) { _maxBytes = maxBytes; }

private:
    using Flights = QHash<QString, OneShot<bool>>;
    // Static with everything by value: a download may outlive the cache object.
    static QCoro::Task<void> run(QString url, QString path, QString fileName, std::shared_ptr<Flights> flights,
                                 OneShot<bool> flight);
    static QCoro::Task<bool> download(QString url, QString path);

    QString _directory;
    std::shared_ptr<Flights> _inFlight = std::make_shared<Flights>();
    static inline qint64 _maxBytes = kHttpBodyMaxBytes;
};

} // namespace tolva
