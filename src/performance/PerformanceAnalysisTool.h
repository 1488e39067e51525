#pragma once

// The tool the performance chat offers the model: "analyze_performance_metric" echoes the facts
// the model passes and adds the three reference texts of the metric kind when the kind's title
// matches exactly. Its description and the metricType property name every kind of the metric table
// (PerformanceTypes), so a kind added there reaches the model without touching this tool.

#include "assistant/Tool.h"

namespace velmora {

class PerformanceAnalysisTool final : public Tool {
public:
    struct Arguments {
        QString metricType;
        QString status;
        QString currentValue;
        QString details;
        QString metrics;
    };

    QString name() const override;
    QString description() const override;
    QList<ToolArgumentProperty> argumentProperties() const override;
    QString call(const ToolArguments& arguments) const override;

    static QString report(const Arguments& arguments);
};

} // namespace velmora
