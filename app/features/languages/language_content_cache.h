#pragma once

// Where a course switch gets the course content: the content shipped with the application for
// the general English course in French, else a file cached by an earlier download, else a
// download from the content store (kept in the cache). The cache is never pruned or refreshed
// here: content updates replace the installed content, not these files.

#include "features/content/content_download.h"
#include "features/content/content_store.h"
#include "features/product/course.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tolva {

// The download of a content file: address, progress, time limit in ms.
using ContentDownloader = std::function<QCoro::Task<QString>(QUrl, DownloadProgress, qint64)>;

inline constexpr qint64 kSwitchContentDownloadLimitMs = 60000;

class LanguageContentCache {
public:
    // Downloads come from the content store at the base that `storeBase` gives.
    LanguageContentCache(ContentDownloader download, std::function<QString()> supportDirectory,
                         std::function<QString()> storeBase = [] { return kContentStoreBase; });

    // The content JSON of the course translated into `translation` (a content code: "cn", "jp").
    QCoro::Task<QString> contentJson(Course course, DownloadProgress onProgress, QString translation) const;

    // "<support>/content_cache/tolva_content_<translation>_<course code>.json". Throws
    // ArgumentError when a code would not stay a plain file name.
    QString cacheFilePath(const Course &course, const QString &translation) const;

    // Drops the cached file of the course, if any: its content could not be installed, and the
    // next switch downloads it again.
    void forget(const Course &course, const QString &translation) const;

private:
    ContentDownloader _download;
    std::function<QString()> _supportDirectory;
    std::function<QString()> _storeBase;
};

} // namespace tolva
