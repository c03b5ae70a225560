#pragma once

#include "features/product/app_config.h"

#include <QDateTime>

#include <optional>

namespace tolva {

// The analytics cohort of a first run: the configured cohort name when the first run is
// before the configured local date, otherwise (or when the first run is unknown) empty.
QString resolveCohort(const std::optional<QDateTime> &firstRunAt, const AppConfig &config = AppConfig{});

} // namespace tolva
