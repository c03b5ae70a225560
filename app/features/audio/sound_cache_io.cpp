/*
 * Keeps card sounds as files in one folder and fills it from the network. store records each file
 * name in a shared table of in-flight downloads that holds a one-shot result, so a second caller
 * for the same name waits on the first download instead of starting another. run performs the
 * download, removes its own entry and then publishes the outcome. download streams a 200 answer
 * into "<path>.part" under a byte limit and a deadline, then renames it over the final path.
 * remoteExists sends a HEAD request and reads only its status; every file name passes
 * isPlainFileName before a path is built from it.
 */
#include "features/audio/sound_cache_io.h"

#include "core/async.h"
#include "core/network/reply_watch.h"
#include "core/network/url_policy.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdio>

namespace tolva {

namespace {
// A cache file name is one plain segment ("en_12.mp3").
bool isPlainFileName(const QString &name)
{
    // Rejecting separators and dot segments keeps cacheFilePath inside the folder: "../x.mp3",
    // "a\b.mp3" and ".." all give false.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Reads what the reply has until it ends or the watch's deadline passes; false on the deadline.
QCoro::Task<bool> drain(QNetworkReply *reply, detail::ReplyWatch *watch)
{
    // Body bytes are read and dropped so the reply can reach its end; each wait ends on reply
    // activity or on the deadline, which stops draining at once.
    while (!reply->isFinished()) {
        reply->readAll();
        co_await watch->next();
        if (watch->timedOut())
            co_return false;
    }
    reply->readAll();
    co_return true;
}
} // namespace

FileSoundCache::FileSoundCache(QString directory)
    : _directory(directory.isEmpty() ? dirs::applicationSupport() + QStringLiteral("/card_sounds") : std::move(directory))
{
}

QString FileSoundCache::cacheFilePath(const QString &fileName) const
{
    return _directory + QLatin1Char('/') + fileName;
}

std::optional<QString> FileSoundCache::cachedFileUrl(const QString &fileName) const
{
    if (!isPlainFileName(fileName))
        return std::nullopt;
    // A regular file of this folder only: not a link to elsewhere, not a pipe the player would wait on.
    const QString path = cacheFilePath(fileName);
    const std::optional<qint64> size = private_files::regularFileSize(path);
    if (!size || *size <= 0)
        return std::nullopt;
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}

bool FileSoundCache::isDownloading(const QString &fileName) const
{
    return _inFlight->contains(fileName);
}

QCoro::Task<bool> FileSoundCache::store(QString url, QString fileName)
{
    if (!isPlainFileName(fileName))
        co_return false;
    OneShot<bool> flight;
    // A download of this file is already running: this caller shares its OneShot and gets the same
    // result.
    if (const auto found = _inFlight->constFind(fileName); found != _inFlight->constEnd()) {
        flight = *found;
    } else {
        _inFlight->insert(fileName, flight);
        // Detached so the download runs to its end whatever happens to this caller; run gets the
        // table through its shared pointer, so it may outlive the cache object.
        startDetached(run(url, cacheFilePath(fileName), fileName, _inFlight, flight));
    }
    co_return co_await flight.wait();
}

QCoro::Task<void> FileSoundCache::run(QString url, QString path, QString fileName, std::shared_ptr<Flights> flights,
                                      OneShot<bool> flight)
{
    const bool ok = co_await download(url, path);
    // The entry is erased only while it still holds this flight, so a newer flight under the same
    // name stays in place; it is erased before set, so a caller woken by the result finds the name
    // free.
    if (const auto it = flights->constFind(fileName); it != flights->constEnd() && *it == flight)
        flights->erase(it);
    flight.set(ok);
}

QCoro::Task<bool> FileSoundCache::download(QString url, QString path)
{
    const QString partPath = path + QStringLiteral(".part");
    bool ok = false;
    try {
        const QUrl address(url);
        requireAllowedRequestUrl(address);
        if (!private_files::makeFolders(QFileInfo(path).absolutePath()))
            throw std::runtime_error("cache folder");

        auto *client = new QNetworkAccessManager;
        QNetworkReply *reply = client->get(detail::policedRequest(address));
        detail::ExchangeOwner owner{client, reply};
        detail::ReplyWatch watch(reply);
        watch.armDeadline(kSoundDownloadLimitMs);

        // Waits until the headers give a status or the reply ends; on the deadline the loop stops,
        // and the branch below aborts the exchange.
        while (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !reply->isFinished()) {
            co_await watch.next();
            if (watch.timedOut())
                break;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (watch.timedOut() || !status.isValid()) {
            watch.abort();
        } else if (status.toInt() != 200) {
            // Any status other than 200 stores nothing: the body is drained within the same
            // deadline before the exchange is aborted, and ok stays false.
            co_await drain(reply, &watch);
            watch.abort();
        } else {
            // Always a new file: whatever stands in its place goes first (a link as a link, never
            // written through; a pipe never waited on).
            QFile::remove(partPath);
            QFile part(partPath);
            if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
                throw std::runtime_error("part file");
            // Made earlier with the default mode.
            private_files::narrowToOwner(partPath);
            // A sound is small: an answer past the limit of every download is not one.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A declared length above _maxBytes is refused before anything is read; without the
            // header, the running count enforces the same limit, e.g. with a limit of 100, chunks
            // of 60 and 50 bytes make received 110 and stop the copy.
            bool written = !length.isValid() || length.toLongLong() <= _maxBytes;
            qint64 received = 0;
            while (written) {
                if (reply->bytesAvailable() > 0) {
                    const QByteArray chunk = reply->readAll();
                    received += chunk.size();
                    written = received <= _maxBytes && part.write(chunk) == chunk.size();
                    if (!written)
                        break;
                }
                // The loop ends only once the reply is finished and empty, so bytes that arrive
                // together with the finish are still written.
                if (reply->isFinished() && reply->bytesAvailable() == 0)
                    break;
                co_await watch.next();
                if (watch.timedOut())
                    written = false;
            }
            // A network error or a failed flush also fails the copy, so a partial body never
            // replaces the cached file.
            written = written && reply->error() == QNetworkReply::NoError && part.flush();
            part.close();
            watch.abort();
            // rename(2) replaces an older copy in one step.
            ok = written && std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) == 0;
        }
    } catch (...) {
        ok = false;
    }
    // Removes a part file left by any failure or exception; after a successful rename none
    // remains.
    if (QFile::exists(partPath))
        QFile::remove(partPath);
    co_return ok;
}

QCoro::Task<std::optional<bool>> FileSoundCache::remoteExists(QString url)
{
    try {
        const QUrl address(url);
        requireAllowedRequestUrl(address);
        auto *client = new QNetworkAccessManager;
        QNetworkReply *reply = client->head(detail::policedRequest(address));
        detail::ExchangeOwner owner{client, reply};
        detail::ReplyWatch watch(reply);
        watch.armDeadline(kSoundProbeLimitMs);
        const bool ended = co_await drain(reply, &watch);
        watch.abort();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A passed deadline or a missing status gives none, kept apart from false, which only a
        // real status other than 200 (such as 404) gives.
        if (!ended || !status.isValid())
            co_return std::nullopt;
        co_return status.toInt() == 200;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Names that are not plain are ignored, so no path outside the folder is ever removed.
void FileSoundCache::evict(const QString &fileName)
{
    if (isPlainFileName(fileName))
        QFile::remove(cacheFilePath(fileName));
}

} // namespace tolva
