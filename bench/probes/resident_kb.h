#pragma once

// The resident size of the probe's own process, for the memory budgets.

#include <QFile>

namespace tolva::bench {

// The resident size now, from the kernel's status of this process; -1 when unreadable.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace tolva::bench
