#pragma once

// The application's folders. All but the cache lie under the data folder of QStandardPaths,
// so tests move them with XDG_DATA_HOME (and the cache with XDG_CACHE_HOME).

#include <QString>

namespace tolva::dirs {

// Course databases and the learner's own files: the data folder itself.
QString documents();
// Files the application keeps for itself (install marker, caches of record).
QString applicationSupport();
// Where the previous applications left their files: a folder inside the data folder.
QString library();
// Tests put the library folder elsewhere; an empty path restores the default.
void setLibraryForTests(const QString &path);
// Device-wide settings when no keychain service answers; outside the application's own data
// folder so that they survive a reinstallation.
QString deviceSettings();
// Files that can be made again (network images).
QString caches();
// A folder of the cache that only this user may enter (mode 0700), created when missing and
// put back to 0700 when found wider; empty when it cannot be made so. For short-lived files
// (the learner's recording) that must not lie in the shared temporary folder.
QString privateCache(const QString &name);
// Creates `path` when missing and puts a folder of this user back to 0700 (earlier versions
// made them 0755). False when the folder cannot be made.
bool makePrivateFolder(const QString &path);
// Puts a file of this user back to 0600 when it exists.
void makeFilePrivate(const QString &path);

} // namespace tolva::dirs
