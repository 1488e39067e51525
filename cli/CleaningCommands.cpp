#include "Commands.h"

namespace velmora::cli {

int runScanCommand(const QStringList&) { return usageError(QStringLiteral("scan is not available yet")); }
int runCleanCommand(const QStringList&) { return usageError(QStringLiteral("clean is not available yet")); }

} // namespace velmora::cli
