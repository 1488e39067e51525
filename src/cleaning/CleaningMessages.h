#pragma once

// The texts a finished scan leaves for the user, shared by the window and the command line.

#include "cleaning/CleaningTypes.h"

#include <QString>
#include <optional>

namespace velmora {

// The permission warning after a scan: the last folder warning, then the platform's line about
// the download folder (after a line feed) when it exists but gave nothing for a reason worth
// telling (macOS: Full Disk Access; Linux: a folder that cannot be read).
inline std::optional<QString> finalPermissionWarning(const std::optional<QString>& warning,
                                                     const std::optional<QString>& downloadsAccessLine)
{
    if (!downloadsAccessLine)
        return warning;
    return warning.value_or(QString()) + QLatin1Char('\n') + *downloadsAccessLine;
}

// The message of a scan that found nothing, unless Downloads needs access.
inline std::optional<QString> emptyScanMessage(ScanType type, bool itemsEmpty, bool downloadsNeedsAccess)
{
    if (!itemsEmpty || downloadsNeedsAccess)
        return std::nullopt;
    return QStringLiteral("No files found for '") + rawValue(type) + QStringLiteral("'. Your system looks clean! 🎉");
}

} // namespace velmora
