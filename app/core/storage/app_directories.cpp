#include "core/storage/app_directories.h"

#include <QStandardPaths>

namespace tolva::dirs {

namespace {
QString &libraryFolderOverrideForTests()
{
    static QString path;
    return path;
}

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
    if (!libraryFolderOverrideForTests().isEmpty())
        return libraryFolderOverrideForTests();
    return appData() + QStringLiteral("/library");
}

void setLibraryForTests(const QString &path)
{
    libraryFolderOverrideForTests() = path;
}

QString deviceSettings()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quendrel-device");
}

} // namespace tolva::dirs
