/*
 * Turns raw readings into the words shown: uptime, memory pressure from a wired-memory ratio, and
 * battery condition from a health ratio.
 */
#include "platform/SystemFacts.h"

namespace velmora {

QString uptimeTextFromSeconds(qint64 seconds)
{
    // Minutes are truncated: 125 s gives "2 minutes", and 7384 s gives "2h 3m".
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" minutes");
    return QString::number(seconds / 3600) + QStringLiteral("h ") + QString::number((seconds % 3600) / 60) + u'm';
}

QString memoryPressureForWiredRatio(double ratio)
{
    // The thresholds are strict, so a ratio of exactly 0.7 is "High".
    if (ratio > 0.7)
        return QStringLiteral("Critical");
    if (ratio > 0.5)
        return QStringLiteral("High");
    if (ratio > 0.3)
        return QStringLiteral("Moderate");
    return QStringLiteral("Normal");
}

QString batteryConditionFor(std::optional<double> health)
{
    if (!health)
        return QStringLiteral("Unknown");
    // A health of exactly 0.8 is "Fair"; a missing value is "Unknown".
    if (*health > 0.8)
        return QStringLiteral("Good");
    if (*health > 0.5)
        return QStringLiteral("Fair");
    return QStringLiteral("Poor");
}

} // namespace velmora
