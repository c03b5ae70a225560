/*
 * Installs the text-input and item-state accessibility factories once, however often prepareQml is
 * called.
 */
#include "qml/qml_support.h"

#include "qml/item_state_accessible.h"
#include "qml/text_input_accessible.h"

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
