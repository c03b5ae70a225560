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
// Creates the levels of `path` that are missing, each 0700; a folder of this user found inside
// the application's folders loses the group's and others' bits (earlier versions made them
// 0755), never the owner's. False when the folder cannot be made.
bool makePrivateFolder(const QString &path);
// Takes the group's and others' bits from a file of this user when it exists; the owner's
// bits stay as they are (a database its owner made read-only stays read-only).
void makeFilePrivate(const QString &path);

} // namespace tolva::dirs
