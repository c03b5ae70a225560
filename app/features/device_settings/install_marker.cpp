/*
 * Decides at start whether keychain items on the device belong to this installation, using a
 * marker file in the support folder and any course databases in the documents folder.
 * forgetPreviousInstallKeychain tries each case in turn: a marker exists, course databases exist
 * (adopted, marker written), a device keychain clears in the background, or every item is read and
 * removed. The outcome is returned as a PreviousInstallKeychain value and most outcomes also add a
 * boot diagnostic; any exception becomes failed. The first-run time is kept in the device-wide
 * store.
 */
#include "features/device_settings/install_marker.h"

#include "features/product/app_config.h"
#include "core/boot_diagnostics.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace tolva {

FileInstallMarker::FileInstallMarker(QString supportDir, QString documentsDir, QString versionName, int buildNumber)
    : _supportDir(std::move(supportDir))
    , _documentsDir(std::move(documentsDir))
    , _versionName(std::move(versionName))
    , _buildNumber(buildNumber)
{
}

FileInstallMarker FileInstallMarker::forApplication()
{
    // The version and build number come from the app config, so the marker records which build
    // wrote it.
    const AppConfig config;
    return FileInstallMarker(dirs::applicationSupport(), dirs::documents(), config.version, config.buildNumber);
}

QString FileInstallMarker::path() const
{
    return _supportDir + QStringLiteral("/install_marker");
}

bool FileInstallMarker::exists() const
{
    return QFile::exists(path());
}

bool FileInstallMarker::hasCourseDatabases() const
{
    QDir dir(_documentsDir);
    if (!dir.exists())
        return false;
    // Matches "quendrel.db" and "quendrel_<something>.db" in the top folder only; hidden and
    // system files are included and subfolders are not searched.
    static const QRegularExpression pattern(QStringLiteral("^quendrel(_.+)?\\.db$"));
    const auto files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo &f) { return pattern.match(f.fileName()).hasMatch(); });
}

QByteArray FileInstallMarker::markerLine(const QString &versionName, int buildNumber, const QDateTime &utc)
{
    // toUTC turns the stamp into UTC whatever zone the time was given in, so the literal Z suffix
    // holds.
    return (versionName + QLatin1Char('+') + QString::number(buildNumber) + QLatin1Char(' ') +
            utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z\n"))
        .toUtf8();
}

void FileInstallMarker::write() const
{
    QString reason;
    // replaceFile fills reason on failure, and that reason becomes a PlatformError with code "io".
    if (!private_files::replaceFile(path(), markerLine(_versionName, _buildNumber, Clock::instance().now()), &reason))
        throw PlatformError(QStringLiteral("io"), reason);
}

QString toString(PreviousInstallKeychain value)
{
    switch (value) {
    case PreviousInstallKeychain::owned:
        return QStringLiteral("owned");
    case PreviousInstallKeychain::adopted:
        return QStringLiteral("adopted");
    case PreviousInstallKeychain::fresh:
        return QStringLiteral("fresh");
    case PreviousInstallKeychain::cleared:
        return QStringLiteral("cleared");
    case PreviousInstallKeychain::clearing:
        return QStringLiteral("clearing");
    case PreviousInstallKeychain::unreadable:
        return QStringLiteral("unreadable");
    case PreviousInstallKeychain::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QCoro::Task<PreviousInstallKeychain> forgetPreviousInstallKeychain(const InstallMarker &marker, Keychain &keychain)
{
    try {
        // An existing marker means the items belong to this installation, so nothing is read or
        // removed.
        if (marker.exists())
            co_return PreviousInstallKeychain::owned;
        if (marker.hasCourseDatabases()) {
            // The marker is written before returning, so the next start takes the owned path.
            marker.write();
            addBootDiagnostic(QStringLiteral("keychain : installation antérieure au marqueur, conservé"));
            co_return PreviousInstallKeychain::adopted;
        }
        // Only a device keychain can clear in the background; if it declines, the check falls
        // through to reading every item.
        if (auto *device = dynamic_cast<DeviceKeychain *>(&keychain)) {
            if (co_await device->forgetEverythingInBackground()) {
                marker.write();
                addBootDiagnostic(QStringLiteral("keychain : éléments d’une installation précédente effacés en arrière-plan"));
                co_return PreviousInstallKeychain::clearing;
            }
        }
        std::map<QString, QString> items;
        // An unreadable keychain is left untouched and no marker is written, so the check runs
        // again at the next start.
        try {
            items = co_await keychain.readAll();
        } catch (const PlatformError &e) {
            const QString why = e.message().isEmpty() ? e.code() : e.message();
            addBootDiagnostic(QStringLiteral("keychain : illisible (") + why + QStringLiteral("), rien effacé"));
            co_return PreviousInstallKeychain::unreadable;
        }
        // The marker is written before removal, so even when removeAll throws and the result is
        // failed, the next start finds the marker.
        marker.write();
        if (items.empty())
            co_return PreviousInstallKeychain::fresh;

        co_await keychain.removeAll();
        QStringList keys;
        for (const auto &[key, value] : items)
            keys.append(key);
        std::sort(keys.begin(), keys.end());
        // Example: items a and b give the count "2" and the list "a, b".
        const QString joined = keys.join(QStringLiteral(", "));
        const QString count = QString::number(keys.size());
        // Key names only: values may be secrets.
        logWarn(QStringLiteral("keychain"), count + QStringLiteral(" item(s) of a previous install deleted: ") + joined);
        addBootDiagnostic(QStringLiteral("keychain : ") + count + QStringLiteral(" clé(s) d’une installation précédente effacée(s) (") +
                          joined + QLatin1Char(')'));
        co_return PreviousInstallKeychain::cleared;
    } catch (...) {
        // Any exception ends here, including those from marker writes or removeAll; only its type
        // name goes into the message and the diagnostic.
        const auto error = std::current_exception();
        const QString type = describeError(error).typeName;
        logError(QStringLiteral("keychain"), QStringLiteral("Previous install check failed: ") + type, error);
        addBootDiagnostic(QStringLiteral("keychain : échec (") + type + QStringLiteral("), rien de plus"));
        co_return PreviousInstallKeychain::failed;
    }
}

QCoro::Task<PreviousInstallKeychain> forgetPreviousInstallKeychain()
{
    // Read at every start, never kept: the data folder decides which installation this is.
    const FileInstallMarker marker = FileInstallMarker::forApplication();
    co_return co_await forgetPreviousInstallKeychain(marker, *Keychain::application());
}

namespace {
// Stored through GlobalParamStore::writeTime as epoch milliseconds text.
const QString kInstallFirstRunAt = QStringLiteral("install_first_run_at");
} // namespace

QCoro::Task<std::optional<QDateTime>> installFirstRunAt(GlobalParamStore store)
{
    co_return co_await store.readTime(kInstallFirstRunAt);
}

QCoro::Task<void> setInstallFirstRunAt(GlobalParamStore store, QDateTime time)
{
    co_await store.writeTime(kInstallFirstRunAt, time);
}

} // namespace tolva
