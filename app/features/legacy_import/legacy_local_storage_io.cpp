/*
 * Finds the old web application's local-storage files under a library folder and reads them into
 * key-to-text maps. legacyLocalStorageCandidates lists the WebsiteData folders and pairs each
 * newer-layout database with the origin decoded by LegacyOriginReader. It orders the paths by
 * scheme, with the newer layout first. readLegacyLocalStorage then reads the candidates in that
 * order through readLegacyLocalStorageFile, which queries a copy held in a private temporary
 * folder. It stops at the first map that belongsToOldApplication accepts, holding back read errors
 * so that a later candidate can still succeed.
 */
#include "features/legacy_import/legacy_local_storage_io.h"

#include "core/database/database_errors.h"
#include "core/database/sql_database.h"
#include "core/errors.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace tolva {

namespace {

// Reads the little-endian records of an origin file.
class LegacyOriginReader {
public:
    // Keeps a reference, not a copy, so the byte array must outlive the reader.
    explicit LegacyOriginReader(const QByteArray &bytes)
        : _bytes(bytes)
    {
    }

    bool take(qsizetype n, const char **out)
    {
        // Written as a remaining-size comparison so that _pos + n cannot overflow. On failure _pos
        // is left unchanged.
        if (n < 0 || _bytes.size() - _pos < n)
            return false;
        *out = _bytes.constData() + _pos;
        _pos += n;
        return true;
    }
    bool byte(quint8 *out)
    {
        const char *p = nullptr;
        if (!take(1, &p))
            return false;
        *out = quint8(*p);
        return true;
    }
    // A string: none for the length 0xFFFFFFFF.
    bool string(std::optional<QString> *out)
    {
        const char *p = nullptr;
        if (!take(4, &p))
            return false;
        // Layout: a 4-byte little-endian length, then a flag byte. Flag 1 means the length counts
        // Latin-1 bytes; any other value means it counts UTF-16 units. So length 3 takes 3 or 6
        // bytes.
        const quint32 length = qFromLittleEndian<quint32>(p);
        if (length == 0xFFFFFFFFu) {
            out->reset();
            return true;
        }
        quint8 latin1 = 0;
        if (!byte(&latin1))
            return false;
        if (latin1 == 1) {
            if (!take(qsizetype(length), &p))
                return false;
            *out = QString::fromLatin1(p, qsizetype(length));
            return true;
        }
        if (!take(qsizetype(length) * 2, &p))
            return false;
        QString text(qsizetype(length), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
        *out = text;
        return true;
    }
    struct Origin {
        std::optional<QString> scheme;
        std::optional<QString> host;
        std::optional<quint16> port;
        bool operator==(const Origin &) const = default;
    };
    // Two strings, then a presence byte, then a 2-byte port only when that byte is 1. Any other
    // byte value leaves the port unset.
    bool origin(Origin *out)
    {
        quint8 hasPort = 0;
        if (!string(&out->scheme) || !string(&out->host) || !byte(&hasPort))
            return false;
        if (hasPort == 1) {
            const char *p = nullptr;
            if (!take(2, &p))
                return false;
            out->port = qFromLittleEndian<quint16>(p);
        }
        return true;
    }

private:
    const QByteArray &_bytes;
    qsizetype _pos = 0;
};

const QStringList &legacyWebSchemes()
{
    // This order is the order in which candidates are tried, and so it decides which file wins.
    static const QStringList schemes{QStringLiteral("file"), QStringLiteral("app"), QStringLiteral("ionic")};
    return schemes;
}

// Directories directly inside `folder`, by name; links are not followed.
QStringList legacySubfolders(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return {};
    // A missing folder yields nothing, but a folder that exists and cannot be read throws.
    // readLegacyLocalStorage turns that into an unreadable result.
    if (!info.isReadable())
        throw PlatformError(QStringLiteral("list"), QStringLiteral("dossier illisible : ") + folder);
    QStringList paths;
    // Sorted by name, so the candidate order does not depend on the order the file system lists
    // entries.
    const auto entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries)
        paths << entry.absoluteFilePath();
    return paths;
}

} // namespace

std::optional<QString> legacyOriginOf(const QByteArray &originFile)
{
    LegacyOriginReader reader(originFile);
    LegacyOriginReader::Origin top;
    LegacyOriginReader::Origin frame;
    if (!reader.origin(&top) || !reader.origin(&frame) || !(top == frame))
        return std::nullopt;
    return top.scheme.value_or(QString()) + QStringLiteral("://") + top.host.value_or(QString());
}

std::vector<LegacyLocalStorageCandidate> legacyLocalStorageCandidates(const QString &library)
{
    const QString webkit = library + QStringLiteral("/WebKit");
    QStringList dataFolders;
    // The WebsiteData folder directly under WebKit comes first, then one for each WebKit
    // subfolder, in name order.
    if (QFileInfo(webkit + QStringLiteral("/WebsiteData")).isDir())
        dataFolders << webkit + QStringLiteral("/WebsiteData");
    for (const QString &sub : legacySubfolders(webkit))
        if (QFileInfo(sub + QStringLiteral("/WebsiteData")).isDir())
            dataFolders << sub + QStringLiteral("/WebsiteData");

    // The newer layout's folders with their origin, read once.
    std::vector<std::pair<QString, std::optional<QString>>> newer;
    // Newer layout: WebsiteData/Default/<first>/<second>/LocalStorage/localstorage.sqlite3, with
    // the origin file in <second>.
    for (const QString &data : dataFolders) {
        for (const QString &first : legacySubfolders(data + QStringLiteral("/Default"))) {
            for (const QString &second : legacySubfolders(first)) {
                if (!QFileInfo(second + QStringLiteral("/LocalStorage/localstorage.sqlite3")).isFile())
                    continue;
                // A short record; never a pipe that would hold the start.
                const auto origin = private_files::readRegularFile(second + QStringLiteral("/origin"), 64 * 1024);
                // A folder whose origin file cannot be read is skipped. An origin that does not
                // decode is kept as none, and such a folder never matches a scheme.
                if (!origin)
                    continue;
                newer.emplace_back(second, legacyOriginOf(*origin));
            }
        }
    }

    std::vector<LegacyLocalStorageCandidate> candidates;
    for (const QString &scheme : legacyWebSchemes()) {
        // For each scheme, the newer databases whose origin starts with that scheme come before
        // the older-layout files for the same scheme in every data folder.
        for (const auto &[folder, origin] : newer)
            if (origin && origin->startsWith(scheme + QStringLiteral("://")))
                candidates.push_back({folder + QStringLiteral("/LocalStorage/localstorage.sqlite3"),
                                      QStringLiteral("new ") + scheme + QStringLiteral("://")});
        // Older-layout file names are "file__0.localstorage" for the file scheme and
        // "<scheme>_localhost_0.localstorage" for the others.
        const QString name = scheme == QLatin1String("file") ? QStringLiteral("file__0") : scheme + QStringLiteral("_localhost_0");
        for (const QString &data : dataFolders) {
            const QString path = data + QStringLiteral("/LocalStorage/") + name + QStringLiteral(".localstorage");
            if (QFileInfo(path).isFile())
                candidates.push_back({path, QStringLiteral("old ") + scheme + QStringLiteral("://")});
        }
    }
    return candidates;
}

QCoro::Task<std::map<QString, QString>> readLegacyLocalStorageFile(QString path)
{
    // The copy holds the learner's password: a folder only we can enter, removed on every path.
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/tolva_legacy_ls-XXXXXX"));
    if (!copyFolder.isValid())
        throw PlatformError(QStringLiteral("tempdir"), copyFolder.errorString());
    // The folder is restricted to owner read, write and enter before any copy is written into it.
    QFile::setPermissions(copyFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copy = copyFolder.filePath(QStringLiteral("localstorage.sqlite3"));
    if (!QFile::copy(path, copy))
        throw PlatformError(QStringLiteral("copy"), QStringLiteral("copie impossible : ") + path);
    // The write-ahead log is copied too when present, so rows committed but not yet merged into
    // the main file are still read.
    if (QFile::exists(path + QStringLiteral("-wal")) && !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        throw PlatformError(QStringLiteral("copy"), QStringLiteral("copie impossible : ") + path + QStringLiteral("-wal"));

    std::map<QString, QString> items;
    // The database lives only inside this block, so it is closed before copyFolder's destructor
    // removes the folder.
    try {
        // Closed (its worker joined) on every path before the copy folder is removed.
        SqlDatabase db(DatabaseConnection::openFile(copy));
        const SqlRows rows = co_await db.customSelect(QStringLiteral("SELECT key, value FROM ItemTable"));
        for (const SqlRow &row : rows) {
            // Rows whose key is not text, or whose value does not decode, are skipped. If a key
            // repeats, the later row replaces the earlier one in the map.
            if (!row.at(0).isText())
                continue;
            if (const auto value = decodeWebKitValue(row.at(1)))
                items[row.at(0).text()] = *value;
        }
    } catch (const DatabaseOpenError &e) {
        // A file that is no sound database is reported as any other read failure of it.
        throw SqliteError(e.resultCode(), e.text());
    }
    co_return items;
}

QCoro::Task<LegacyLocalStorageRead> readLegacyLocalStorage(std::optional<QString> library)
{
    std::vector<LegacyLocalStorageCandidate> candidates;
    try {
        // A folder that cannot be listed makes the whole read unreadable, and no candidate is
        // tried.
        candidates = legacyLocalStorageCandidates(library.value_or(dirs::library()));
    } catch (...) {
        co_return LegacyLocalStorageUnreadable{std::current_exception()};
    }
    std::exception_ptr firstFailure;
    // A candidate that reads but does not belong to the old application is passed over without
    // error. A candidate that throws is remembered only if it is the first failure, and the loop
    // goes on.
    for (const auto &candidate : candidates) {
        try {
            LegacyLocalStorage storage(co_await readLegacyLocalStorageFile(candidate.path));
            if (storage.belongsToOldApplication())
                co_return LegacyLocalStorageFound{std::move(storage), candidate.label};
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // Unreadable only when nothing matched and at least one candidate failed. No failure and no
    // match means absent.
    if (firstFailure)
        co_return LegacyLocalStorageUnreadable{firstFailure};
    co_return LegacyLocalStorageAbsent{};
}

} // namespace tolva
