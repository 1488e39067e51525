#pragma once

// The texts a finished scan leaves for the user, shared by the window and the command line.

#include "cleaning/CleaningModel.h"

#include <QString>
#include <optional>

namespace velmora {

inline const QString kDownloadsAccessLine =
    QStringLiteral("⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy.");

// The permission warning after a scan: the last folder warning, then the Full Disk Access line
// (after a line feed) when Downloads exists but gave nothing.
inline std::optional<QString> finalPermissionWarning(const std::optional<QString>& warning, bool downloadsNeedsAccess)
{
    if (!downloadsNeedsAccess)
        return warning;
    return warning.value_or(QString()) + QLatin1Char('\n') + kDownloadsAccessLine;
}

// The message of a scan that found nothing, unless Downloads needs access.
inline std::optional<QString> emptyScanMessage(ScanType type, bool itemsEmpty, bool downloadsNeedsAccess)
{
    if (!itemsEmpty || downloadsNeedsAccess)
        return std::nullopt;
    return QStringLiteral("No files found for '") + rawValue(type) + QStringLiteral("'. Your system looks clean! 🎉");
}

} // namespace velmora
