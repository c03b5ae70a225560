/*
 * Installs the process-wide accessibility factories for text inputs and item states, only on the
 * first call.
 */
#include "qml_engine/qml_support.h"

#include "qml_engine/item_state_accessible.h"
#include "qml_engine/text_input_accessible.h"

#include <utility>

namespace tolva {

void prepareQml()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    installTextInputAccessibility();
    installItemStateAccessibility();
}

} // namespace tolva
