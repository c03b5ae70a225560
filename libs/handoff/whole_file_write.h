#pragma once

// Writing a file whole or not at all. QSaveFile publishes what commit() finds written, and a
// short write (a full disk) can leave it a cut file that still commits: every byte is checked
// before the file replaces the previous one.
// QSaveFile writes through a symbolic link at its path: the files our programs keep go through
// private_files::replaceFile instead.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tolva {

// `file` is open for writing; on failure nothing replaces the file, false is returned and
// `reason` gets the system's words ("No space left on device").
inline bool writeWholeFile(QSaveFile &file, const QByteArray &bytes, QString *reason = nullptr)
{
    // A write cut short by the system reports nothing: the next one fails with its reason.
    qint64 written = 0;
    for (qint64 n = 0; written < bytes.size(); written += n) {
        n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
    }
    if (written != bytes.size() || !file.flush()) {
        // Before the cancel, which replaces the error.
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace tolva
