#include "protection/ProtectionQmlTypes.h"

namespace velmora {

void registerProtectionQmlTypes() {}

} // namespace velmora
