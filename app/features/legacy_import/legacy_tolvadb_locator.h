#pragma once

// Where the oldest application left its per-course databases: "LocalDatabase" below the
// library folder.

#include "features/product/app_config.h"
#include "features/product/course.h"

#include <QStringList>

namespace tolva {

// The specialised courses of the oldest editions, each file name with the edition suffix first
// and then without it.
const QStringList &specializedLegacyDbNames();

// Paths of the course's old files that exist, newest modification first; files of the same
// time keep the candidate order. Empty when the folder is unavailable.
QStringList findLegacyTolvaDbs(const Course &course, const AppConfig &config = AppConfig{});
// File names of the specialised-course files that exist, newest first.
QStringList findSpecializedLegacyDbs();

} // namespace tolva
