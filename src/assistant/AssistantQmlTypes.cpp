#include "assistant/AssistantQmlTypes.h"

namespace velmora {

void registerAssistantQmlTypes() {}

} // namespace velmora
