#include "Commands.h"

namespace velmora::cli {

int runCheckCommand(const QStringList&) { return usageError(QStringLiteral("check is not available yet")); }

} // namespace velmora::cli
