/*
 * Answers the platform text lookup with the Darwin performance text set.
 */
#include "performance/darwin/DarwinPerformanceTexts.h"

namespace velmora {

const PerformanceTexts& platformPerformanceTexts() { return darwinPerformanceTexts(); }

} // namespace velmora
