#include "core/storage/app_directories.h"

#include <QStandardPaths>

namespace tolva::dirs {

namespace {
QString appData()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
} // namespace

QString documents()
{
    return appData();
}

QString applicationSupport()
{
    return appData() + QStringLiteral("/support");
}

QString library()
{
    return appData() + QStringLiteral("/library");
}

QString deviceSettings()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quendrel-device");
}

} // namespace tolva::dirs
