/*
 * Creates the one-shot completer behind homeStartupMessagesShownProvider.
 */
#include "features/home/home_startup.h"

namespace tolva {

const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider(
    QStringLiteral("homeStartupMessagesShownProvider"), [](Ref &) { return std::make_shared<StartupMessagesCompleter>(); });

} // namespace tolva
