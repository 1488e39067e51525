#include "Commands.h"

namespace velmora::cli {

int runMetricCommand(const QStringList&) { return usageError(QStringLiteral("metric is not available yet")); }

} // namespace velmora::cli
