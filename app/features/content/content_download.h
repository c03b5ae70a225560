#pragma once

// The download of one file of the content store.

#include "core/network/http_send.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tolva {

// received: bytes so far; total: the announced length, -1 when none is announced.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

inline constexpr qint64 kContentDownloadTimeoutMs = 60000;
// The whole of one download: a server that sends a byte now and then cannot keep it open.
inline constexpr qint64 kContentDownloadTotalLimitMs = 5 * 60000;
// Far above any real content file (a few MiB); a larger answer is refused, announced or not.
inline constexpr qint64 kContentDownloadMaxBytes = kHttpBodyMaxBytes;

// A downloaded file and the server's date of its answer (its Date header), when it gave one.
struct ContentFile {
    QString text;
    std::optional<qint64> serverDateMs;
};

// The time of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); none for any other text.
std::optional<qint64> httpDateMs(const QByteArray &value);

// GET `url`; opening the connection, sending the request and every chunk of the body must each
// come within `timeoutMs` of the previous step. The body is decoded as strict UTF-8.
// A status other than 200 fails with HttpError "Téléchargement du contenu échoué (HTTP <n>)";
// TimeoutError, HttpConnectionError, HttpProtocolError, FormatError otherwise. No retry.
// The whole download is also bounded by `totalLimitMs` (five minutes unless told otherwise);
// past it the connection is closed and TimeoutError(totalLimitMs) is thrown.
// Every redirect is put to the address policy of the first request (ArgumentError when refused).
// A body announced or grown past `maxBytes` fails with HttpError at once; nothing is kept.
QCoro::Task<ContentFile> downloadContentFile(QUrl url, DownloadProgress onProgress = {}, qint64 timeoutMs = kContentDownloadTimeoutMs,
                                             std::optional<qint64> totalLimitMs = kContentDownloadTotalLimitMs,
                                             qint64 maxBytes = kContentDownloadMaxBytes);
// The same, the text only.
QCoro::Task<QString> downloadContent(QUrl url, DownloadProgress onProgress = {}, qint64 timeoutMs = kContentDownloadTimeoutMs,
                                     std::optional<qint64> totalLimitMs = kContentDownloadTotalLimitMs,
                                     qint64 maxBytes = kContentDownloadMaxBytes);

} // namespace tolva
