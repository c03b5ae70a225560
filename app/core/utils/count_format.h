#pragma once

// Counts written for the learner in the number format of a locale (CLDR, through ICU).

#include <QString>

#include <optional>

namespace tolva {

// Decimal pattern with the locale's grouping: 1234 is "1,234" in English, "1.234" in German.
// Without a locale name, the application's default locale.
QString formatCount(qint64 count, const std::optional<QString> &localeName = std::nullopt);

// Short compact form: thousands, millions and billions abbreviated with the locale's suffixes
// ("1.2K" in English).
QString formatCompactCount(double value, const std::optional<QString> &localeName = std::nullopt);

} // namespace tolva
