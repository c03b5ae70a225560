/*
 * Supplies a help page opener that shows nothing and completes at once for any page id.
 */
#include "features/tutorial/help_page.h"

namespace tolva {

namespace {
// Ignores the page id it is given.
QCoro::Task<void> helpPageNotBuilt(QString)
{
    co_return;
}
} // namespace

const Provider<HelpPageOpener> helpPageOpenerProvider(QStringLiteral("helpPageOpenerProvider"),
                                                      [](Ref &) { return HelpPageOpener(helpPageNotBuilt); });

} // namespace tolva
