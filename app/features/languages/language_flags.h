#pragma once

#include <QString>

namespace tolva {

// The flag picture of a learned language (an SVG when the path ends with ".svg").
//
// Least form: the flag pictures are not drawn yet; every language answers the empty path and
// the screens leave the flag out.
QString targetLanguageFlagAsset(const QString &languageCode);

} // namespace tolva
