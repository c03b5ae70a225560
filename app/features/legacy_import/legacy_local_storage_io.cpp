#include "features/legacy_import/legacy_local_storage_io.h"

#include "core/database/sql_value.h"
#include "core/database/database_errors.h"
#include "core/errors.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

namespace tolva {

namespace {

// Reads the little-endian records of an origin file.
class LegacyOriginReader {
public:
    explicit LegacyOriginReader(const QByteArray &bytes)
        : _bytes(bytes)
    {
    }

    bool take(qsizetype n, const char **out)
    {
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
    static const QStringList schemes{QStringLiteral("file"), QStringLiteral("app"), QStringLiteral("ionic")};
    return schemes;
}

// Directories directly inside `folder`, by name; links are not followed.
QStringList legacySubfolders(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return {};
    if (!info.isReadable())
        throw PlatformError(QStringLiteral("list"), QStringLiteral("dossier illisible : ") + folder);
    QStringList paths;
    const auto entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries)
        paths << entry.absoluteFilePath();
    return paths;
}

std::optional<SqlValue> legacyColumnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_TEXT:
        return SqlValue(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return SqlValue(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    case SQLITE_INTEGER:
        return SqlValue(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(stmt, i));
    default:
        return SqlValue();
    }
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
    if (QFileInfo(webkit + QStringLiteral("/WebsiteData")).isDir())
        dataFolders << webkit + QStringLiteral("/WebsiteData");
    for (const QString &sub : legacySubfolders(webkit))
        if (QFileInfo(sub + QStringLiteral("/WebsiteData")).isDir())
            dataFolders << sub + QStringLiteral("/WebsiteData");

    // The newer layout's folders with their origin, read once.
    std::vector<std::pair<QString, std::optional<QString>>> newer;
    for (const QString &data : dataFolders) {
        for (const QString &first : legacySubfolders(data + QStringLiteral("/Default"))) {
            for (const QString &second : legacySubfolders(first)) {
                if (!QFileInfo(second + QStringLiteral("/LocalStorage/localstorage.sqlite3")).isFile())
                    continue;
                // A short record; never a pipe that would hold the start.
                const auto origin = private_files::readRegularFile(second + QStringLiteral("/origin"), 64 * 1024);
                if (!origin)
                    continue;
                newer.emplace_back(second, legacyOriginOf(*origin));
            }
        }
    }

    std::vector<LegacyLocalStorageCandidate> candidates;
    for (const QString &scheme : legacyWebSchemes()) {
        for (const auto &[folder, origin] : newer)
            if (origin && origin->startsWith(scheme + QStringLiteral("://")))
                candidates.push_back({folder + QStringLiteral("/LocalStorage/localstorage.sqlite3"),
                                      QStringLiteral("new ") + scheme + QStringLiteral("://")});
        const QString name = scheme == QLatin1String("file") ? QStringLiteral("file__0") : scheme + QStringLiteral("_localhost_0");
        for (const QString &data : dataFolders) {
            const QString path = data + QStringLiteral("/LocalStorage/") + name + QStringLiteral(".localstorage");
            if (QFileInfo(path).isFile())
                candidates.push_back({path, QStringLiteral("old ") + scheme + QStringLiteral("://")});
        }
    }
    return candidates;
}

std::map<QString, QString> readLegacyLocalStorageFile(const QString &path)
{
    // The copy holds the learner's password: a folder only we can enter, removed on every path.
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/tolva_legacy_ls-XXXXXX"));
    if (!copyFolder.isValid())
        throw PlatformError(QStringLiteral("tempdir"), copyFolder.errorString());
    QFile::setPermissions(copyFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copy = copyFolder.filePath(QStringLiteral("localstorage.sqlite3"));
    if (!QFile::copy(path, copy))
        throw PlatformError(QStringLiteral("copy"), QStringLiteral("copie impossible : ") + path);
    if (QFile::exists(path + QStringLiteral("-wal")) && !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        throw PlatformError(QStringLiteral("copy"), QStringLiteral("copie impossible : ") + path + QStringLiteral("-wal"));

    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const auto closeAll = [&] {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    };
    std::map<QString, QString> items;
    int rc = sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            break;
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT)
            continue;
        const auto key = legacyColumnValue(stmt, 0)->toOptionalText();
        if (const auto value = decodeWebKitValue(*legacyColumnValue(stmt, 1)); key && value)
            items[*key] = *value;
    }
    if (rc != SQLITE_DONE) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        closeAll();
        throw SqliteError(rc, message);
    }
    closeAll();
    return items;
}

LegacyLocalStorageRead readLegacyLocalStorage(std::optional<QString> library)
{
    std::vector<LegacyLocalStorageCandidate> candidates;
    try {
        candidates = legacyLocalStorageCandidates(library.value_or(dirs::library()));
    } catch (...) {
        return LegacyLocalStorageUnreadable{std::current_exception()};
    }
    std::exception_ptr firstFailure;
    for (const auto &candidate : candidates) {
        try {
            LegacyLocalStorage storage(readLegacyLocalStorageFile(candidate.path));
            if (storage.belongsToOldApplication())
                return LegacyLocalStorageFound{std::move(storage), candidate.label};
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        return LegacyLocalStorageUnreadable{firstFailure};
    return LegacyLocalStorageAbsent{};
}

} // namespace tolva
