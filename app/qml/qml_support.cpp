#include "qml/qml_support.h"

#include "qml/text_input_accessible.h"

#include <utility>

namespace tolva {

void prepareQml()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    installTextInputAccessibility();
}

} // namespace tolva
