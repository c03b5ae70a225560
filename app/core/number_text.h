#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace tolva {

// A real number as text in its shortest round-trip form; whole numbers keep ".0"
// ("1.0", "1.15", "-3.0"). Integers are written with QString::number.
QString realText(double value);
// The same digits always in positional notation, never with an exponent ("1700000000000.0",
// "0.00001"): the form of numbers written into text columns and logs by the synchronisation.
QString plainRealText(double value);

// A whole number written in decimal digits with an optional sign ("12", "-3", "+7"); none for
// anything else ("", " 1", "0x1F", "1e3", "1.0") and for values outside 64 bits.
std::optional<qint64> parseIntegerText(QStringView text);
// The same over UTF-8 or Latin-1 bytes.
std::optional<qint64> parseIntegerText(std::string_view text);

} // namespace tolva
