#pragma once

// The Performance texts in Linux words: its sources (/proc, /sys, statvfs, BlueZ, systemd), its
// tools and its settings, in the product's tone.

#include "performance/PerformanceTexts.h"

namespace velmora {

const PerformanceTexts& linuxPerformanceTexts();

} // namespace velmora
