#include "performance/PerformanceAnalysisTool.h"

#include "performance/PerformanceTypes.h"

#include <QStringList>

namespace velmora {

QString PerformanceAnalysisTool::name() const
{
    return QStringLiteral("analyze_performance_metric");
}

QString PerformanceAnalysisTool::description() const
{
    return QStringLiteral("Look up reference facts about a performance metric of this computer: why it matters, its common "
                          "issues and how this app can help, together with the metric's current status, value "
                          "and details.");
}

QList<ToolArgumentProperty> PerformanceAnalysisTool::argumentProperties() const
{
    return {
        {QStringLiteral("metricType"),
         QStringLiteral("The type of performance metric (CPU Usage, Memory Usage, Startup Info, Battery Health, "
                        "Network, Disk I/O, or Temperature)")},
        {QStringLiteral("status"),
         QStringLiteral("Current status of the metric (Excellent, Good, Fair, Poor, or Analyzing)")},
        {QStringLiteral("currentValue"), QStringLiteral("Current value of the metric")},
        {QStringLiteral("details"), QStringLiteral("Detailed information about the metric")},
        {QStringLiteral("metrics"), QStringLiteral("Additional metrics as key-value pairs")},
    };
}

QString PerformanceAnalysisTool::call(const ToolArguments& arguments) const
{
    return report(Arguments{arguments.value(QStringLiteral("metricType")), arguments.value(QStringLiteral("status")),
                            arguments.value(QStringLiteral("currentValue")),
                            arguments.value(QStringLiteral("details")), arguments.value(QStringLiteral("metrics"))});
}

QString PerformanceAnalysisTool::report(const Arguments& arguments)
{
    QStringList lines{
        QStringLiteral("metricType: ") + arguments.metricType,
        QStringLiteral("status: ") + arguments.status,
        QStringLiteral("currentValue: ") + arguments.currentValue,
        QStringLiteral("details: ") + arguments.details,
    };
    if (const auto reference = referenceTextsFor(arguments.metricType)) {
        for (const char* key : {"importance", "commonIssues", "ourSolution"})
            lines << QString::fromLatin1(key) + QStringLiteral(": ") + reference->value(QString::fromLatin1(key));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
