#pragma once

// Files and folders that only this user may read. What the application, the reminder agent and
// the share program make has no permission bit for the group or others: folders 0700 and files
// 0600 when they are made; a file or folder of this user found wider loses the group's and
// others' bits only, so that what its owner took away (write permission) stays away.

#include <QByteArray>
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

// Every file our programs keep in their own folders goes through the three calls below: another
// program may have put a symbolic link, a pipe, a folder or a huge file in its place, and none of
// them may make a program hang, write elsewhere or fill its memory.

// Replaces the file at `path` with `bytes`, whole or not at all: they go to a new temporary in
// the same folder (made with makeFolders; never an existing file, never through a link), which
// is then renamed over `path`. A link or pipe at `path` is replaced, never written through; a
// folder there is a failure. The file gets the owner's bits of the regular file it replaces, or
// 0600. False with the system's reason otherwise (nothing is left behind).
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// Appends `bytes` to the regular file at `path`, made 0600 when missing; never through a link,
// never waiting on a pipe, never to anything but a regular file. The bytes go in one write, so a
// reader sees whole lines. False with the reason otherwise.
bool appendToRegularFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// The bytes of a regular file of at most `limit` bytes, opened without following a symbolic
// link. Nothing when there is no file; nothing and a `refusal` when it is a link, not a regular
// file, larger than `limit` or unreadable.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, QString *refusal = nullptr);

// The size of the regular file at `path` (not through a link); none when there is none.
std::optional<qint64> regularFileSize(const QString &path);

// Moves a damaged file out of the way of the next write, kept for a person to look at:
// `path` + ".damaged-" + `stamp`, with "-2", "-3"… when that name is taken (never replacing
// another kept file). The new name, or none with the system's reason.
std::optional<QString> setAside(const QString &path, const QString &stamp, QString *reason = nullptr);

} // namespace tolva::private_files
