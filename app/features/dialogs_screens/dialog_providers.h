#pragma once

// Dialogues in the state container. Nothing here watches tables: screens invalidate the lists
// (retry, a line's state changed), and everything follows a change of the open database.

#include "core/state/provider_container.h"
#include "features/dialogs_screens/dialogs_repository.h"

#include <QString>

#include <map>
#include <vector>

namespace tolva {

extern const Provider<DialogsRepositoryPtr> dialogsRepositoryProvider;
extern const FutureProvider<std::vector<CategoryRow>> dialogsListProvider;
// Whether the course has dialogues: the shell, the home shortcuts and the More hub show the
// entry only then.
extern const FutureProvider<bool> hasDialogsProvider;
extern const FutureFamily<std::vector<CategoryRow>, QString> &dialogChildrenProvider;
extern const FutureFamily<std::vector<DialogLine>, QString> &dialogLinesProvider;

// The step each dialogue has reached, in memory only: empty at every launch.
using DialogProgressMap = std::map<QString, DialogMode>;

class DialogProgress : public Notifier<DialogProgressMap> {
public:
    DialogProgressMap build() override { return {}; }
    // A new map with `dialogId` at `mode`; returns it.
    DialogProgressMap set(const QString &dialogId, DialogMode mode);
};

extern const NotifierProvider<DialogProgress> dialogProgressProvider;

} // namespace tolva
