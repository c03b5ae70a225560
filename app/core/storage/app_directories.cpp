/*
 * Works out the application's folders from QStandardPaths and makes folders and files private to
 * their owner. Every path except the cache and the device settings is built on the data folder,
 * and the library folder can be moved by a test override that lives in a function-local static.
 * makePrivateFolder and privateCache both create missing levels through
 * private_files::makeFolders. makePrivateFolder then narrows only folders that already existed
 * inside the application's roots. privateCache forces 0700 and checks the result, answering an
 * empty string whenever the folder is not a real folder owned by the effective user with no group
 * or other bits.
 */
#include "core/storage/app_directories.h"

#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tolva::dirs {

namespace {
// An empty string means no override, so setLibraryForTests with an empty path restores the
// default.
QString &libraryFolderOverrideForTests()
{
    static QString path;
    return path;
}

QString appData()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
} // namespace

QString documents()
{
    return appData();
}

QString applicationSupport()
{
    return appData() + QStringLiteral("/support");
}

QString library()
{
    if (!libraryFolderOverrideForTests().isEmpty())
        return libraryFolderOverrideForTests();
    return appData() + QStringLiteral("/library");
}

void setLibraryForTests(const QString &path)
{
    libraryFolderOverrideForTests() = path;
}

QString deviceSettings()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quendrel-device");
}

QString caches()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool makePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Taken before makeFolders runs, so only folders that were already there are narrowed; levels
    // created now are already 0700.
    const bool existed = QFileInfo::exists(clean);
    // The levels made now are 0700.
    if (!private_files::makeFolders(clean))
        return false;
    // A folder found elsewhere (a shared one) keeps its mode; the application's own lose the
    // group's and others' bits (earlier versions made them 0755), never the owner's.
    const auto within = [&clean](const QString &root) {
        const QString r = QDir::cleanPath(root);
        // The added separator keeps a sibling such as .../data2 from counting as inside .../data;
        // without the empty check, an empty root would become "/" and match every absolute path.
        return !r.isEmpty() && (clean == r || clean.startsWith(r + QLatin1Char('/')));
    };
    if (existed && (within(appData()) || within(deviceSettings()) || within(caches())))
        private_files::narrowToOwner(clean);
    return true;
}

void makeFilePrivate(const QString &path)
{
    if (QFileInfo(path).isFile())
        private_files::narrowToOwner(path);
}

QString privateCache(const QString &name)
{
    const QString path = caches() + QLatin1Char('/') + name;
    const QFileInfo info(path);
    // A symbolic link, or a file where the folder should be, answers empty rather than being
    // followed or replaced.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return {};
    if (!private_files::makeFolders(path))
        return {};
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    const QFileInfo made(path);
    constexpr auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
    // Checked again after setPermissions: a folder owned by another user, or one that still has
    // any group or other bit, answers empty.
    if (made.ownerId() != ::geteuid() || (made.permissions() & others))
        return {};
    return path;
}

} // namespace tolva::dirs
