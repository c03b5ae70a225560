#pragma once

// Sizes from the kernel's status of a process, for the memory budgets.

#include <QFile>

#include <cstring>

#include <sys/types.h>

namespace tolva::bench {

// A size of a process's status ("VmRSS:", "VmHWM:") in KiB, from `/proc/<pid>/status` (this
// process's own for pid 0); -1 when unreadable.
inline long statusKb(const char *field, pid_t pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The resident size of this process now.
inline long residentKb()
{
    return statusKb("VmRSS:");
}

} // namespace tolva::bench
