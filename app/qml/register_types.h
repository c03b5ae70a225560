#pragma once

namespace tolva {

// Registers the C++ models under the QML module "Tolva". Called once before QML loads.
void registerQmlTypes();

} // namespace tolva
