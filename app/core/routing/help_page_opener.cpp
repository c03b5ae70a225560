/*
 * Provides a default help-page opener that opens nothing, and a helper that reads the opener from
 * a container and awaits it.
 */
#include "core/routing/help_page_opener.h"

#include <QPointer>

namespace tolva {

const Provider<HelpPageOpener> helpPageOpenerProvider(QStringLiteral("helpPageOpenerProvider"), [](Ref &) {
    return HelpPageOpener([](QString) -> QCoro::Task<void> { co_return; });
});

QCoro::Task<void> showTolvaHelpPage(ProviderContainer *container, QString pageId)
{
    if (!container)
        co_return;
    // An empty opener or a missing container ends the task at once.
    const HelpPageOpener open = container->read(helpPageOpenerProvider);
    if (open)
        co_await open(std::move(pageId));
}

} // namespace tolva
