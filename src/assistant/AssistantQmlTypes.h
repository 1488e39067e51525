#pragma once

namespace velmora {

// Registers this subsystem's QML-facing types and installs its default view-model factory.
void registerAssistantQmlTypes();

} // namespace velmora
