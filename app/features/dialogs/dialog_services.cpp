/*
 * Provides hasDialogsProvider, whose task always yields true.
 */
#include "features/dialogs/dialog_services.h"

namespace tolva {

const FutureProvider<bool> hasDialogsProvider(QStringLiteral("hasDialogsProvider"), [](Ref) -> QCoro::Task<bool> { co_return true; });

} // namespace tolva
