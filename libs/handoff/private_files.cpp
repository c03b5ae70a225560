/*
 * Implements owner-only file handling mostly on POSIX calls, so that each step can refuse symbolic
 * links, pipes and folders at the exact path. makeFolders creates the missing levels 0700, and
 * replaceFile and appendToRegularFile call it before writing. replaceFile writes a fresh temporary
 * beside the target and renames it over the target. appendToRegularFile and readRegularFile open
 * with O_NOFOLLOW and O_NONBLOCK and check with fstat that what they opened is a regular file. say
 * and systemReason fill the optional reason output with the system's error text, and FileCloser
 * closes a descriptor when it leaves scope.
 */
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <vector>

#include <cerrno>
#include <cstdio>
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
    // Walks upward while a level is absent. A dangling link counts as present, so the walk stops
    // there, and the later isDir check fails instead of creating through the link. For /a/b/c with
    // only /a existing, missing holds /a/b/c, then /a/b.
    for (QString level = clean; !QFileInfo::exists(level) && !QFileInfo(level).isSymLink();) {
        missing.push_back(level);
        const QString parent = QFileInfo(level).path();
        // At the root the parent equals the level, so the walk stops here instead of looping.
        if (parent == level)
            break;
        level = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const QByteArray name = QFile::encodeName(*it);
        // Levels are made from the top down; EEXIST is accepted because another process may create
        // the level in between.
        if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            say(reason, *it + QStringLiteral(": ") + systemReason(errno));
            return false;
        }
    }
    // Catches levels that existed beforehand as files or as links to non-folders.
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
    // lstat, not stat, so a link is left alone rather than its target changed; files of other
    // users are not touched.
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return;
    if ((info.st_mode & kGroupAndOthers) != 0)
        ::chmod(name.constData(), info.st_mode & 07700);
}

namespace {

struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Writes all of `bytes`; a write cut short (a full disk) is an error with its reason.
bool writeAll(int fd, const QByteArray &bytes, QString *reason)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns zero sets no errno, so it is reported as ENOSPC.
            say(reason, systemReason(n < 0 ? errno : ENOSPC));
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace

bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!makeFolders(folder, reason))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The owner's bits of the regular file it replaces (a link is replaced, not followed).
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat before {};
    if (::lstat(target.constData(), &before) == 0) {
        if (S_ISDIR(before.st_mode)) {
            say(reason, path + QStringLiteral(": a folder"));
            return false;
        }
        // Only a regular file passes on its owner bits, so a 0640 file yields 0600; a link or a
        // pipe keeps the default 0600.
        if (S_ISREG(before.st_mode))
            mode = before.st_mode & S_IRWXU;
    }
    // A name of our own beside it: made here, never an existing file or a link.
    QByteArray temporary;
    int fd = -1;
    // O_CREAT with O_EXCL and O_NOFOLLOW fails on any existing name, a link included, so a
    // descriptor always refers to a file this call made. A name clash retries with a new random
    // base-36 suffix, up to 100 times.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-") +
                                      QString::number(QRandomGenerator::global()->generate64(), 36));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST) {
            say(reason, systemReason(errno));
            return false;
        }
    }
    if (fd < 0) {
        say(reason, systemReason(EEXIST));
        return false;
    }
    FileCloser closer{fd};
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        say(reason, systemReason(error));
        return false;
    };
    // Sets the mode explicitly because the umask may have cut the mode given to open, and so that
    // the old file's owner bits carry over.
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    if (!writeAll(fd, bytes, reason)) {
        ::unlink(temporary.constData());
        return false;
    }
    // The data reaches the disk before the rename, so after a crash the path holds either the old
    // contents or the complete new ones.
    if (::fdatasync(fd) != 0)
        return fail(errno);
    // The closer is disarmed before the explicit close, so the descriptor is not closed twice and
    // a close error can still be reported.
    closer.fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    // rename replaces a link or a pipe at the target as a name and never writes through it.
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

bool appendToRegularFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    if (!makeFolders(QFileInfo(path).absolutePath(), reason))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a pipe without a reader refuses the open instead of holding it.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        say(reason, errno == ELOOP ? QStringLiteral("a symbolic link") : systemReason(errno));
        return false;
    }
    FileCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        say(reason, systemReason(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        say(reason, QStringLiteral("not a regular file"));
        return false;
    }
    if ((info.st_mode & kGroupAndOthers) != 0 && info.st_uid == ::geteuid())
        ::fchmod(fd, info.st_mode & 07700);
    return writeAll(fd, bytes, reason);
}

std::optional<qint64> regularFileSize(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

std::optional<QString> setAside(const QString &path, const QString &stamp, QString *reason)
{
    const QByteArray from = QFile::encodeName(path);
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    // RENAME_NOREPLACE makes a taken name fail with EEXIST instead of overwriting it. Names run
    // base, base-2 up to base-999, after which EEXIST is reported.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        // Never over another kept file, even one that appears meanwhile.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            say(reason, systemReason(errno));
            return std::nullopt;
        }
    }
    say(reason, systemReason(EEXIST));
    return std::nullopt;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, QString *refusal)
{
    // Cleared first, so nullopt with an empty refusal means the file is simply absent.
    say(refusal, QString());
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a pipe in the file's place would hold the open for ever.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            say(refusal, errno == ELOOP ? QStringLiteral("a symbolic link") : systemReason(errno));
        return std::nullopt;
    }
    FileCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        say(refusal, systemReason(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        say(refusal, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    // The size comes from fstat on the opened descriptor, so it describes the file actually being
    // read, whatever the name points to later.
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
