#pragma once

// Dialogues in the course content: the root "190000", the dialogues and folders of the
// 'dialog_%' categories ("D" typed categories are dialogues, others folders), and a
// dialogue's lines in speaking order. Reads only; lines change state through the learning
// repository.

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "features/dialogs_screens/dialog_line.h"
#include "features/learning/card_query.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace tolva {

class DialogsRepository {
public:
    // Throws StateError when no course database is open.
    explicit DialogsRepository(AppDatabasePtr db);

    // The root and the top-level dialogues and folders, by priority. A dialogue whose parent is
    // NULL is not listed: `father_cat_id != ...` is not true for NULL.
    QCoro::Task<std::vector<CategoryRow>> getDialogs();
    // The children of `parentId` that have cards or a direct child category with cards.
    QCoro::Task<std::vector<CategoryRow>> getDialogChildren(QString parentId);
    // At most 1000 lines, by row, level (none as 0) and card id.
    QCoro::Task<std::vector<DialogLine>> getDialogLines(QString categoryId);

private:
    QCoro::Task<std::vector<CategoryRow>> categories(QString sql, SqlArgs args);

    AppDatabasePtr _db;
    CardQuery _cardQuery;
};

using DialogsRepositoryPtr = std::shared_ptr<DialogsRepository>;

} // namespace tolva
