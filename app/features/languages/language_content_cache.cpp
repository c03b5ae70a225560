#include "features/languages/language_content_cache.h"

#include "core/content/content_store.h"
#include "core/database/app_database.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolva {

LanguageContentCache::LanguageContentCache(ContentDownloader download, std::function<QString()> supportDirectory)
    : _download(std::move(download))
    , _supportDirectory(std::move(supportDirectory))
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

    QFile cached(path);
    if (cached.exists()) {
        if (!cached.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("cache de contenu illisible : ") + QFileInfo(path).fileName());
        co_return QString::fromUtf8(cached.readAll());
    }

    auto downloading = _download(containerContentUrl(course, translation), std::move(onProgress), kSwitchContentDownloadLimitMs);
    const QString json = co_await std::move(downloading);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw StateError(QStringLiteral("dossier du cache de contenu impossible à créer"));
    // Written whole or not at all: a cut file would be used as it is by every later switch.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json.toUtf8()) < 0 || !file.commit())
        throw StateError(QStringLiteral("cache de contenu impossible à écrire : ") + QFileInfo(path).fileName());
    co_return json;
}

} // namespace tolva
