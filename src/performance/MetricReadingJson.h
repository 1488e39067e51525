#pragma once

// Machine-readable form of a reading, shared by the command line and the tests.

#include "performance/PerformanceSystemStats.h"

#include <QJsonObject>

namespace velmora {

// type (title), status (case name), currentValue, details, percentageValue, canOptimize,
// additionalDetails (object), diagnostics (array of severity, title, detail, aiPrompt).
QJsonObject toJson(const MetricReading& reading);

} // namespace velmora
