#pragma once

// Finding and reading the previous web application's local storage below the library folder.
// The files are never opened in place: each is read from a private copy.

#include "features/legacy_import/legacy_local_storage.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <variant>
#include <vector>

namespace tolva {

struct LegacyLocalStorageFound {
    LegacyLocalStorage storage;
    QString label; // "new file://", "old app://", ...
};
struct LegacyLocalStorageAbsent {};
struct LegacyLocalStorageUnreadable {
    std::exception_ptr error;
};
using LegacyLocalStorageRead = std::variant<LegacyLocalStorageFound, LegacyLocalStorageAbsent, LegacyLocalStorageUnreadable>;

struct LegacyLocalStorageCandidate {
    QString path;
    QString label;
};

// The origin ("scheme://host") of a web view's binary origin file; none unless both records
// read completely and are equal.
std::optional<QString> legacyOriginOf(const QByteArray &originFile);

// Candidates below `library`, scheme by scheme ("file", "app", "ionic"), the newer layout of
// every data folder before the older one. Throws PlatformError when a folder cannot be listed.
std::vector<LegacyLocalStorageCandidate> legacyLocalStorageCandidates(const QString &library);

// The items of one local-storage file, read from a copy in a private temporary folder that is
// deleted afterwards.
QCoro::Task<std::map<QString, QString>> readLegacyLocalStorageFile(QString path);

// The first candidate that belongs to the old application. Default: the library folder.
QCoro::Task<LegacyLocalStorageRead> readLegacyLocalStorage(std::optional<QString> library = std::nullopt);

} // namespace tolva
