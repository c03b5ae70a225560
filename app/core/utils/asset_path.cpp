/*
 * Checks that outside text names a file below the assets folder, and builds its qrc address only
 * in that case.
 */
#include "core/utils/asset_path.h"

#include <QStringList>

namespace tolva {

bool isSafeAssetPath(const QString &relative)
{
    // A colon rules out any scheme or drive letter.
    if (relative.isEmpty() || relative.contains(QLatin1Char('\\')) || relative.contains(QLatin1Char(':')) ||
        relative.contains(QChar(0)))
        return false;
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

QString assetUrl(const QString &relative)
{
    return isSafeAssetPath(relative) ? QStringLiteral("qrc:/assets/") + relative : QString();
}

} // namespace tolva
