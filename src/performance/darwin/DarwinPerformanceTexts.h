#pragma once

// The product's own Performance texts, as a Mac user reads them.

#include "performance/PerformanceTexts.h"

namespace velmora {

const PerformanceTexts& darwinPerformanceTexts();

} // namespace velmora
