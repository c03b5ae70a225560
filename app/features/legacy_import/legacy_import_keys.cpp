/*
 * Reads and writes the legacy-import entries of the device-wide GlobalParamStore under fixed keys,
 * plus one key per imported file for its outcome. Every method is a coroutine that awaits the
 * store.
 */
#include "features/legacy_import/legacy_import_keys.h"

namespace tolva {

namespace {
// These texts are the stored key names; values saved under a name are found only under that same
// name.
const QString kCordovaVersion = QStringLiteral("cordova_app_version");
const QString kLegacyLocalStorage = QStringLiteral("legacy_local_storage");
const QString kLegacyMigrationReport = QStringLiteral("legacy_migration_report");
} // namespace

QCoro::Task<std::optional<QString>> LegacyImportKeys::cordovaAppVersion() const
{
    co_return co_await _params.read(kCordovaVersion);
}

QCoro::Task<void> LegacyImportKeys::setCordovaAppVersion(QString text) const
{
    co_await _params.write(kCordovaVersion, text);
}

QCoro::Task<std::optional<QString>> LegacyImportKeys::legacyLocalStorageState() const
{
    co_return co_await _params.read(kLegacyLocalStorage);
}

QCoro::Task<void> LegacyImportKeys::setLegacyLocalStorageState(QString text) const
{
    co_await _params.write(kLegacyLocalStorage, text);
}

QCoro::Task<std::optional<QString>> LegacyImportKeys::pendingLegacyMigration() const
{
    // Uses readNonEmpty, so the empty text that clearPendingLegacyMigration writes reads back as
    // none.
    co_return co_await _params.readNonEmpty(kLegacyMigrationReport);
}

QCoro::Task<void> LegacyImportKeys::setPendingLegacyMigration(QString text) const
{
    co_await _params.write(kLegacyMigrationReport, text);
}

QCoro::Task<void> LegacyImportKeys::clearPendingLegacyMigration() const
{
    co_await _params.write(kLegacyMigrationReport, QString());
}

QString LegacyImportKeys::legacyImportKey(const QString &fileBaseName)
{
    // One entry per file: base name "course" gives the key "legacy_tolvadb_import:course".
    return QStringLiteral("legacy_tolvadb_import:") + fileBaseName;
}

QCoro::Task<std::optional<QString>> LegacyImportKeys::legacyImportOutcome(QString fileBaseName) const
{
    co_return co_await _params.read(legacyImportKey(fileBaseName));
}

QCoro::Task<void> LegacyImportKeys::setLegacyImportOutcome(QString fileBaseName, QString outcome) const
{
    co_await _params.write(legacyImportKey(fileBaseName), outcome);
}

} // namespace tolva
