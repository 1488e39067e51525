#include "performance/MetricReadingJson.h"

#include <QJsonArray>

namespace velmora {

QJsonObject toJson(const MetricReading& r)
{
    QJsonObject pairs;
    for (auto it = r.additionalDetails.cbegin(); it != r.additionalDetails.cend(); ++it)
        pairs.insert(it.key(), it.value());
    QJsonArray findings;
    for (const DiagnosticFinding& d : r.diagnostics) {
        findings.append(QJsonObject{
            {"severity", rawValueOf(d.severity)},
            {"title", d.title},
            {"detail", d.detail},
            {"aiPrompt", d.aiPrompt},
        });
    }
    return QJsonObject{
        {"type", titleOf(r.type)},
        {"status", caseNameOf(r.status)},
        {"currentValue", r.currentValue},
        {"details", r.details},
        {"percentageValue", r.percentageValue},
        {"canOptimize", r.canOptimize},
        {"additionalDetails", pairs},
        {"diagnostics", findings},
    };
}

} // namespace velmora
