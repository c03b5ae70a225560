#pragma once

// Paths of shipped files built from outside text (card content, course codes). Such a path must
// name a file below the assets folder and nothing else.

#include <QString>

namespace tolva {

// True for a relative path without "..", ".", empty segments, backslashes or a scheme
// ("data/assets/images/cardImg/house.png"); false for "../x", "/etc/x", "qrc:/x", "https://x".
bool isSafeAssetPath(const QString &relative);

// "qrc:/assets/" + path for a safe path; empty otherwise.
QString assetUrl(const QString &relative);

} // namespace tolva
