#pragma once

// Files and folders that only this user may read. What the application, the reminder agent and
// the share program make has no permission bit for the group or others: folders 0700 and files
// 0600 when they are made; a file or folder of this user found wider loses the group's and
// others' bits only, so that what its owner took away (write permission) stays away.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace tolva::private_files {

// Called first by each of our programs: what the process makes from then on, the files of the
// libraries it uses included (caches of Qt, of the web engine, of fontconfig), gets no
// permission bit for the group or others.
void restrictNewFileModes();

// Makes the levels of `path` that are missing, one by one, each 0700; levels that exist are
// left as they are. False when a level cannot be made or is not a folder, `reason` then says
// why (the system's words).
bool makeFolders(const QString &path, QString *reason = nullptr);

// Removes the group's and others' bits of a file or folder of this user; never through a
// symbolic link, never the owner's bits.
void narrowToOwner(const QString &path);

// Opens `file` for writing after making its folder with makeFolders. What replaces the file has
// the owner's bits of the file it replaces, or 0600. False with the system's reason otherwise.
bool openPrivately(QSaveFile &file, QString *reason = nullptr);

// The bytes of a regular file of at most `limit` bytes, opened without following a symbolic
// link. Nothing when there is no file; nothing and a `refusal` when it is a link, not a regular
// file, larger than `limit` or unreadable.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, QString *refusal = nullptr);

} // namespace tolva::private_files
