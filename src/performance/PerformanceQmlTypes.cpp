#include "performance/PerformanceQmlTypes.h"

namespace velmora {

void registerPerformanceQmlTypes() {}

} // namespace velmora
