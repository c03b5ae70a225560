#pragma once

namespace tolva {

// What the screens need of the process before QML loads: the text fields' accessible interface.
// The C++ types themselves are declared in their layer's QML module (QML_ELEMENT).
void prepareQml();

} // namespace tolva
