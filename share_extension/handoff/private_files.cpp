/*
 * Creates folders and files, and reads files, so that what this process makes carries no group or
 * others permission bits. restrictNewFileModes sets the process umask once. makeFolders walks up
 * from the target to find the missing levels, then creates them from the top down. openPrivately
 * calls makeFolders, then sets the mode on the QSaveFile's open handle. narrowToOwner strips group
 * and others bits from an existing path owned by this user, and readRegularFile reads without
 * following a link, up to a size cap.
 */
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::private_files {

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void say(QString *out, const QString &text)
{
    // A null pointer means the caller wants no reason, and the text is dropped.
    if (out)
        *out = text;
}

} // namespace

void restrictNewFileModes()
{
    ::umask(S_IRWXG | S_IRWXO);
}

bool makeFolders(const QString &path, QString *reason)
{
    if (path.isEmpty()) {
        say(reason, QStringLiteral("empty path"));
        return false;
    }
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing levels, deepest first.
    std::vector<QString> missing;
    // The walk stops at the first level that exists or is a symbolic link, even a dangling one
    // that exists() reports missing, so a link is never replaced by a folder; "/a/b/c" with only
    // "/a" present gives missing = {"/a/b/c", "/a/b"}.
    for (QString level = clean; !QFileInfo::exists(level) && !QFileInfo(level).isSymLink();) {
        missing.push_back(level);
        const QString parent = QFileInfo(level).path();
        // At the root, path() returns the level itself, so this ends the walk.
        if (parent == level)
            break;
        level = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const QByteArray name = QFile::encodeName(*it);
        // EEXIST is tolerated when a level appears between the walk and mkdir; the isDir check
        // below still rejects a non-folder.
        if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            say(reason, *it + QStringLiteral(": ") + systemReason(errno));
            return false;
        }
    }
    if (!QFileInfo(clean).isDir()) {
        say(reason, clean + QStringLiteral(": not a folder"));
        return false;
    }
    return true;
}

void narrowToOwner(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // A missing path, a link, or a file of another user is left untouched.
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return;
    if ((info.st_mode & kGroupAndOthers) != 0)
        ::chmod(name.constData(), info.st_mode & 07700);
}

bool openPrivately(QSaveFile &file, QString *reason)
{
    if (!makeFolders(QFileInfo(file.fileName()).absolutePath(), reason))
        return false;
    // The owner's bits of the file it replaces (a link is replaced, not followed), else 0600.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat before {};
    // lstat keeps a link at this name from lending its target's bits; 0644 gives 0600 and 0400
    // stays 0400.
    if (::lstat(QFile::encodeName(file.fileName()).constData(), &before) == 0 && S_ISREG(before.st_mode))
        mode = before.st_mode & S_IRWXU;
    if (!file.open(QIODevice::WriteOnly)) {
        say(reason, file.errorString());
        return false;
    }
    if (::fchmod(file.handle(), mode) != 0) {
        const int error = errno;
        // cancelWriting followed by commit discards the written data without replacing the target.
        file.cancelWriting();
        file.commit();
        say(reason, systemReason(error));
        return false;
    }
    return true;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, QString *refusal)
{
    say(refusal, QString());
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a pipe in the file's place would hold the open for ever.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing file returns nullopt with the refusal left empty, as cleared above, so callers
        // can tell "no file" apart from a refusal.
        if (errno != ENOENT)
            say(refusal, errno == ELOOP ? QStringLiteral("a symbolic link") : systemReason(errno));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        say(refusal, systemReason(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        say(refusal, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    // fstat measures the descriptor that is read, not whatever the path names later.
    if (info.st_size > limit) {
        say(refusal, QStringLiteral("larger than %1 bytes").arg(limit));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size) + 1);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            say(refusal, systemReason(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, qsizetype(n));
        // It grew since it was measured.
        if (bytes.size() > limit) {
            say(refusal, QStringLiteral("larger than %1 bytes").arg(limit));
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace tolva::private_files
