/*
 * Defines the prewarm provider, whose factory only returns true.
 */
#include "features/sync/sync_services.h"

namespace tolva {

const Provider<bool> tolvawebPrewarmProvider(QStringLiteral("tolvawebPrewarmProvider"), [](Ref &) { return true; });

} // namespace tolva
