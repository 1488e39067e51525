#pragma once

namespace velmora {
// The overview's view model and the two drawn items, for the window's QML.
void registerOverviewQmlTypes();
} // namespace velmora
