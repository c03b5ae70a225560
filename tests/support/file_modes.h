#pragma once

// File modes and a disk that fills up, for the tests of what our code writes.

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tolva::test {

// The permission bits of a file or folder; a symbolic link is not followed. -1 when missing.
inline int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The process's file-creation mask for a scope: the usual 022 unless told otherwise, so that a
// test sees the modes our code gives, whatever mask the runner had.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask = 022)
        : _saved(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(_saved); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t _saved;
};

// A disk that fills up after `bytes`: the process may not grow any file past it (the system
// refuses the write, as it would on a full disk, with "File too large").
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = _saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
};

} // namespace tolva::test
