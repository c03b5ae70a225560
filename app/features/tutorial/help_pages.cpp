/*
 * Each container gets one shared HelpPages, made empty, which only collects the requested page
 * ids.
 */
#include "features/tutorial/help_pages.h"

namespace tolva {

const Provider<std::shared_ptr<HelpPages>> helpPagesProvider(QStringLiteral("helpPagesProvider"),
                                                             [](Ref &) { return std::make_shared<HelpPages>(); });

} // namespace tolva
