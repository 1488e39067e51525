#include "performance/linux/LinuxPerformanceTexts.h"

namespace velmora {

const PerformanceTexts& platformPerformanceTexts() { return linuxPerformanceTexts(); }

} // namespace velmora
