/*
 * Holds the shell's small hands-free state; openSettings sets it at once to not playing, in the
 * settings phase.
 */
#include "features/hands_free/hands_free_controller.h"

namespace tolva {

QCoro::Task<void> HandsFreeController::openSettings()
{
    setState(HandsFreeState{false, QStringLiteral("settings")});
    co_return;
}

const NotifierProvider<HandsFreeController> handsFreeControllerProvider(QStringLiteral("handsFreeControllerProvider"));

} // namespace tolva
