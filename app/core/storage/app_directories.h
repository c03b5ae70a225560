#pragma once

// The application's folders. All lie under the data folder of QStandardPaths, so tests move
// them with XDG_DATA_HOME.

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

} // namespace tolva::dirs
