#pragma once

// Writing a file whole or not at all. QSaveFile publishes what commit() finds written, and a
// short write (a full disk) can leave it a cut file that still commits: every byte is checked
// before the file replaces the previous one.

#include <QByteArray>
#include <QSaveFile>

namespace tolva {

// `file` is open for writing; on failure nothing replaces the file and false is returned.
inline bool writeWholeFile(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace tolva
