#include "CommandParser.h"
#include "Commands.h"

#include "machine/Machine.h"
#include "performance/MetricReadingJson.h"
#include "performance/PerformanceTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <future>
#include <vector>

namespace velmora::cli {

namespace {

void printTable(const MetricReading& r)
{
    std::printf("%s — %s: %s\n", qUtf8Printable(titleOf(r.type)), qUtf8Printable(labelOf(r.status)), qUtf8Printable(r.currentValue));
    if (!r.details.isEmpty())
        std::printf("  %s\n", qUtf8Printable(r.details));
    for (auto it = r.additionalDetails.cbegin(); it != r.additionalDetails.cend(); ++it) {
        QString value = it.value();
        value.replace(u'\n', QStringLiteral(" | "));
        std::printf("    %-28s %s\n", qUtf8Printable(it.key()), qUtf8Printable(value));
    }
    for (const DiagnosticFinding& d : r.diagnostics)
        std::printf("  [%s] %s — %s\n", qUtf8Printable(rawValueOf(d.severity).toUpper()), qUtf8Printable(d.title), qUtf8Printable(d.detail));
    std::printf("\n");
}

} // namespace

int runMetricCommand(const Machine& machine, const QStringList& args)
{
    CommandParser parser(QStringLiteral("metric"));
    parser.addFlag(QStringLiteral("json"), QStringLiteral("Print the readings as JSON (one object for one kind)."));
    parser.addArgument(QStringLiteral("KIND"), QStringLiteral("The metric to measure; all of them when not given."),
                       QStringLiteral("[KIND|all]"));
    QStringList kinds;
    for (PerformanceType t : kAllPerformanceTypes)
        kinds << caseNameOf(t);
    parser.setEpilogue(listedNames(QStringLiteral("KIND is a case name or a title (\"CPU Usage\")"), kinds));
    if (const auto done = parser.parse(args))
        return *done;
    const bool json = parser.isSet(QStringLiteral("json"));
    if (parser.arguments().size() > 1)
        return parser.usageError(QStringLiteral("more than one metric kind given"));
    const QString kind = parser.arguments().value(0);

    std::vector<PerformanceType> types;
    if (kind.isEmpty() || kind == QLatin1String("all")) {
        types.assign(kAllPerformanceTypes.begin(), kAllPerformanceTypes.end());
    } else if (auto t = performanceTypeFromCaseName(kind) ? performanceTypeFromCaseName(kind) : performanceTypeFromTitle(kind)) {
        types.push_back(*t);
    } else {
        return parser.usageError(QStringLiteral("unknown metric kind '%1' (a case name such as cpuOptimize, or a title such as \"CPU Usage\")").arg(kind));
    }

    // The collectors are independent; measuring them side by side keeps `all` as fast as the slowest.
    std::vector<std::future<MetricReading>> pending;
    for (PerformanceType t : types)
        pending.push_back(std::async(std::launch::async, [&machine, t] { return machine.measure(t); }));
    std::vector<MetricReading> readings;
    for (auto& p : pending)
        readings.push_back(p.get());

    if (json) {
        QJsonDocument doc;
        if (readings.size() == 1 && !(kind.isEmpty() || kind == QLatin1String("all"))) {
            doc.setObject(toJson(readings.front()));
        } else {
            QJsonArray array;
            for (const auto& r : readings)
                array.append(toJson(r));
            doc.setArray(array);
        }
        std::fputs(doc.toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        for (const auto& r : readings)
            printTable(r);
    }
    return 0;
}

} // namespace velmora::cli
