#pragma once

// The help pages' opener: the page of the shipped help file in the help sheet, with the
// contact and tutorial-reset actions. The shell installs it as helpPageOpenerProvider's override.

#include "core/routing/help_page_opener.h"

namespace tolva {

// Opens pages over `container` while it lives.
HelpPageOpener helpPagesOpener(ProviderContainer &container);

// Shows the page `pageId`; completes when its sheet closed, or at once when nothing is shown.
QCoro::Task<void> showHelpPage(ProviderContainer *container, QString pageId);

} // namespace tolva
