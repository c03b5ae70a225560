/*
 * Loads the file into a QMediaPlayer that feeds a QVideoSink and waits in a local event loop,
 * first for the media to load, then for a frame after seeking. The single-shot timer is started
 * once and never restarted, so its limit covers both waits together. The failed and loaded flags
 * are set by signal handlers and read once the loop returns.
 */
#include "video_reader.h"

#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace tolva::share {

std::optional<VideoFrame> readVideoFrame(const QString &path, qint64 atMs, int limitMs)
{
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoOutput(&sink);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    bool failed = false;
    bool loaded = false;
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            failed = true;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            loaded = true;
        if (failed || loaded)
            loop.quit();
    });
    limit.start(limitMs);
    player.setSource(QUrl::fromLocalFile(path));
    // The status can already be settled right after setSource, so the loop runs only while no
    // outcome has been seen.
    if (!failed && !loaded && player.mediaStatus() != QMediaPlayer::LoadedMedia)
        loop.exec();
    if (failed || !loaded || !player.hasVideo())
        return std::nullopt;

    VideoFrame result;
    if (player.duration() > 0)
        result.durationMs = player.duration();
    if (atMs < 0)
        return result;

    // The frame at the asked time, or the last one of a shorter video.
    const qint64 duration = player.duration();
    // A 4000 ms video asked at 600000 ms gives position 3999; an unknown duration gives 0.
    const qint64 position = duration > 0 ? std::min(atMs, std::max<qint64>(0, duration - 1)) : 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &frame) {
        if (!frame.isValid())
            return;
        result.frame = frame.toImage();
        if (!result.frame.isNull())
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && result.frame.isNull())
            loop.quit();
    });
    player.setPosition(position);
    player.pause();
    // The wait is skipped when a frame already came or the limit ran out during loading.
    if (result.frame.isNull() && limit.isActive())
        loop.exec();
    player.stop();
    if (result.frame.isNull())
        return std::nullopt;
    return result;
}

} // namespace tolva::share
