#include "features/languages/language_content_cache.h"

#include "features/product/app_config.h"
#include "core/async.h"
#include "features/content/content_store.h"
#include "features/course_database/app_database.h"
#include "features/content/content_importer.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/network/http_send.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolva {

LanguageContentCache::LanguageContentCache(ContentDownloader download, std::function<QString()> supportDirectory,
                                           std::function<QString()> storeBase)
    : _download(std::move(download))
    , _supportDirectory(std::move(supportDirectory))
    , _storeBase(std::move(storeBase))
{
}

QString LanguageContentCache::cacheFilePath(const Course &course, const QString &translation) const
{
    // Both codes may come from a server's list of courses: only plain codes become file names.
    if (!isPlainCourseCode(course.code()) || !isPlainCourseCode(translation) || translation.contains(QLatin1Char('-')))
        throw ArgumentError(QStringLiteral("code de cours invalide : ") + course.code());
    return _supportDirectory() + QStringLiteral("/content_cache/tolva_content_") + translation + QLatin1Char('_') +
           course.code() + QStringLiteral(".json");
}

QCoro::Task<QString> LanguageContentCache::contentJson(Course course, DownloadProgress onProgress, QString translation) const
{
    const QString path = cacheFilePath(course, translation);
    // Every course shipped with the application switches without a connection.
    const QString asset = QStringLiteral("assets/content/") + QFileInfo(path).fileName();
    QFile shipped(QStringLiteral(":/") + asset);
    if (shipped.exists()) {
        if (!shipped.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("contenu embarqué introuvable : ") + asset);
        co_return QString::fromUtf8(shipped.readAll());
    }

    // As large as a download may be; anything but a regular file is fetched again and replaced.
    QString refusal;
    if (const auto cached = private_files::readRegularFile(path, kHttpBodyMaxBytes, &refusal))
        co_return QString::fromUtf8(*cached);
    if (!refusal.isEmpty())
        logWarn(QStringLiteral("language"), QStringLiteral("cache de contenu ignoré (%1) : %2").arg(refusal, QFileInfo(path).fileName()));

    const QString json = co_await _download(containerContentUrl(_storeBase(), course, translation), std::move(onProgress), kSwitchContentDownloadLimitMs);
    const QByteArray bytes = json.toUtf8();
    // A 200 answer may be no content at all (a captive portal's page): cached, it would be
    // reused by every later switch. Such an answer fails here and is never kept.
    co_await runOffThread([bytes] {
        if (!parseContentDocument(bytes).is_object())
            throw ContentTypeError(QStringLiteral("the content document is not an object"));
        return true;
    });
    // Written whole or not at all: a cut file would be used as it is by every later switch. The
    // system's reason (a full disk) is part of the message and of the log.
    QString reason;
    if (!private_files::replaceFile(path, bytes, &reason)) {
        const QString message = QStringLiteral("cache de contenu impossible à écrire : %1 (%2)").arg(QFileInfo(path).fileName(), reason);
        logWarn(QStringLiteral("language"), message);
        throw StateError(message);
    }
    co_return json;
}

void LanguageContentCache::forget(const Course &course, const QString &translation) const
{
    QString path;
    try {
        path = cacheFilePath(course, translation);
    } catch (const ArgumentError &) {
        return;
    }
    if (QFile::exists(path) && QFile::remove(path))
        logWarn(QStringLiteral("language"), QStringLiteral("cache de contenu inutilisable supprimé : ") + QFileInfo(path).fileName());
}

} // namespace tolva
