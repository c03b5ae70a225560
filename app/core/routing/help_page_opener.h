#pragma once

// Opening a help page (a titled page of the shipped help file, shown in a bottom sheet) by its
// id. Screens of any layer open pages through the opener; the shell installs the help pages'
// (features/help/help_page.h) as an override. Without it nothing opens.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tolva {

// Opens a help page by its id; completes when its sheet closed, or at once when nothing is
// shown (no such page, no text, or no host to show it). A malformed help file fails the task.
using HelpPageOpener = std::function<QCoro::Task<void>(QString pageId)>;
extern const Provider<HelpPageOpener> helpPageOpenerProvider;

// The container's opener, awaited.
QCoro::Task<void> showTolvaHelpPage(ProviderContainer *container, QString pageId);

} // namespace tolva
