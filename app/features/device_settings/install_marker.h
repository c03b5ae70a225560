#pragma once

// The previous-installation check. Keychain items outlive the application's deletion, so the
// first start of a new installation deletes them, unless the installation is known by its
// marker file or by the course databases it already holds.

#include "core/storage/keychain.h"
#include "features/device_settings/global_param_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tolva {

class InstallMarker {
public:
    virtual ~InstallMarker() = default;
    virtual bool exists() const = 0;
    virtual bool hasCourseDatabases() const = 0;
    virtual void write() const = 0;
};

// The file "install_marker" in the application-support folder.
class FileInstallMarker final : public InstallMarker {
public:
    FileInstallMarker(QString supportDir, QString documentsDir, QString versionName, int buildNumber);
    static FileInstallMarker forApplication();

    bool exists() const override;
    bool hasCourseDatabases() const override;
    void write() const override;

    QString path() const;
    // "12.1.1+36 2024-05-01T09:30:00.000Z\n"
    static QByteArray markerLine(const QString &versionName, int buildNumber, const QDateTime &utc);

private:
    QString _supportDir;
    QString _documentsDir;
    QString _versionName;
    int _buildNumber;
};

// `clearing`: the device keychain forgets the earlier items in the background (the Secret
// Service is not waited for at start).
enum class PreviousInstallKeychain { owned, adopted, fresh, cleared, clearing, unreadable, failed };
QString toString(PreviousInstallKeychain value);

QCoro::Task<PreviousInstallKeychain> forgetPreviousInstallKeychain(const InstallMarker &marker, Keychain &keychain);
QCoro::Task<PreviousInstallKeychain> forgetPreviousInstallKeychain();

// The first run of the application on this device, in the device-wide settings.
QCoro::Task<std::optional<QDateTime>> installFirstRunAt(GlobalParamStore store);
QCoro::Task<void> setInstallFirstRunAt(GlobalParamStore store, QDateTime time);

} // namespace tolva
