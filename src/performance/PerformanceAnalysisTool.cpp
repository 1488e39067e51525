#include "performance/PerformanceAnalysisTool.h"

#include "performance/PerformanceTypes.h"

#include <QStringList>

namespace velmora {

QString PerformanceAnalysisTool::name() const
{
    return QStringLiteral("analyze_performance_metric");
}

namespace {
// "A, B, or C": the kinds' titles in table order, so the model is told of every kind there is.
QString metricTitlesInWords()
{
    QStringList titles;
    for (const PerformanceType type : kAllPerformanceTypes)
        titles << titleOf(type);
    const QString last = titles.takeLast();
    return titles.join(QStringLiteral(", ")) + QStringLiteral(", or ") + last;
}
} // namespace

QString PerformanceAnalysisTool::description() const
{
    QStringList kinds;
    for (const PerformanceType type : kAllPerformanceTypes)
        kinds << titleOf(type) + QStringLiteral(" (") + subtitleOf(type) + QLatin1Char(')');
    return QStringLiteral("Look up reference facts about a performance metric of this computer: why it matters, its common "
                          "issues and how this app can help, together with the metric's current status, value "
                          "and details. The metrics: ")
           + kinds.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QList<ToolArgumentProperty> PerformanceAnalysisTool::argumentProperties() const
{
    return {
        {QStringLiteral("metricType"),
         QStringLiteral("The type of performance metric (") + metricTitlesInWords() + QLatin1Char(')')},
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
