#pragma once

#include <QString>

namespace tolva {

// A real number as text in its shortest round-trip form; whole numbers keep ".0"
// ("1.0", "1.15", "-3.0"). Integers are written with QString::number.
QString realText(double value);

} // namespace tolva
