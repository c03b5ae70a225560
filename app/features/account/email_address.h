#pragma once

#include <QString>

namespace tolva {

// Something before the at sign, something after it, a dot after that and something after the
// dot, with no blank anywhere.
bool isPlausibleEmail(const QString &email);

} // namespace tolva
