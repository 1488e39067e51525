#pragma once

namespace velmora {

// Registers every subsystem's QML types and default view-model factories; call once before the
// window is loaded (the app's entry and the window tests both do).
void registerAllQmlTypes();

} // namespace velmora
