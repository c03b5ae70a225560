/*
 * Every language code answers the empty path, so no flag shows.
 */
#include "features/languages/language_flags.h"

namespace tolva {

QString targetLanguageFlagAsset(const QString &)
{
    return QString();
}

} // namespace tolva
