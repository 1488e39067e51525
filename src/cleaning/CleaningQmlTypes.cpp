#include "cleaning/CleaningQmlTypes.h"

namespace velmora {

void registerCleaningQmlTypes() {}

} // namespace velmora
