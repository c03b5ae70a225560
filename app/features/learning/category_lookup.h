#pragma once

// A category of the course by its id, read where the learning session and the browsing screens
// both reach it. A "pack_<id>" alias names the category <id> when no category has the alias
// itself as id.

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

// The id that an alias stands for (the id itself when it is no alias).
QCoro::Task<QString> resolveCategoryAlias(AppDatabasePtr db, QString id);
QCoro::Task<std::optional<CategoryRow>> readCategoryById(AppDatabasePtr db, QString id);

// Dropped with the course's content, as the learning repository is.
extern const FutureFamily<std::optional<CategoryRow>, QString> &categoryByIdProvider;

} // namespace tolva
