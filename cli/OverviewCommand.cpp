#include "CommandParser.h"
#include "Commands.h"

#include "machine/Machine.h"
#include "overview/OverviewRanking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <future>
#include <vector>

namespace velmora::cli {

namespace {

QJsonObject toJson(const OverviewFinding& f)
{
    QJsonObject o{{"mode", overviewModeTitle(f.mode)},  {"level", overviewLevelText(f.level)}, {"needsAttention", f.needsAttention},
                  {"title", f.title},                    {"reason", f.reason},                  {"target", f.target},
                  {"details", QJsonArray::fromStringList(f.details)}};
    if (f.mode == OverviewMode::cleaning)
        o.insert("bytes", qint64(f.bytes));
    return o;
}

} // namespace

int runOverviewCommand(const Machine& machine, const QStringList& args)
{
    CommandParser parser(QStringLiteral("overview"));
    parser.addFlag(QStringLiteral("json"), QStringLiteral("Print the headline and the findings as JSON."));
    parser.setUnknownOptionMessage(QStringLiteral("unknown argument '%1'"));
    parser.setEpilogue(QStringLiteral("Runs a Quick Clean scan, every metric and every check at once.\n"
                                      "Exit status: 0 nothing needs attention, 1 something does, 2 wrong usage.\n"));
    if (const auto done = parser.parse(args))
        return *done;
    if (!parser.arguments().isEmpty())
        return parser.usageError(QStringLiteral("unknown argument '%1'").arg(parser.arguments().first()));
    const bool json = parser.isSet(QStringLiteral("json"));

    // What the window's "Check Everything" runs: every metric, a Quick Clean scan and every check,
    // then the same ranking. The metrics go first, side by side, so the processor and disk they
    // read are not busy with our own scan and checks.
    std::vector<std::future<MetricReading>> readings;
    for (PerformanceType t : kAllPerformanceTypes)
        readings.push_back(std::async(std::launch::async, [&machine, t] { return machine.measure(t); }));
    for (auto& pending : readings)
        pending.wait();
    CleaningFileSystem& files = machine.files();
    files.setExclusions(machine.exclusions().paths());
    auto scan = std::async(std::launch::async, [&files] { return files.runScan(ScanType::quickClean, nullptr, nullptr); });
    std::vector<std::future<ProtectionCheckResult>> results;
    for (ProtectionType t : allProtectionTypes())
        results.push_back(std::async(std::launch::async, [&machine, t] { return machine.check(t); }));

    OverviewInputs inputs;
    std::vector<CheckStanding> standings;
    for (auto& pending : results) {
        const ProtectionCheckResult r = pending.get();
        inputs.checks.push_back({r.type, r.threats});
        standings.push_back({r.status, r.partial});
    }
    for (auto& pending : readings) {
        const MetricReading r = pending.get();
        inputs.metrics.push_back({r.type, r.status, r.currentValue, r.details, r.diagnostics});
    }
    const ScanResult scanned = scan.get();
    inputs.reclaimable = reclaimableByCategory(scanned.items);
    inputs.scanTitle = rawValue(ScanType::quickClean);

    const std::vector<OverviewFinding> findings = rankOverviewFindings(inputs);
    OverviewProgress progress;
    progress.cleaningScanned = true;
    for (const OverviewReclaimInput& r : inputs.reclaimable)
        progress.reclaimableBytes += r.bytes;
    progress.metricsMeasured = int(inputs.metrics.size());
    progress.checksDone = int(inputs.checks.size());
    progress.threatLevel = overallThreatLevel(standings);
    const int attention = attentionCount(findings);
    const QString headline = overviewHeadline(progress, attention);
    if (json) {
        QJsonArray rows;
        for (const OverviewFinding& f : findings)
            rows.append(toJson(f));
        const QJsonObject doc{{"headline", headline},
                              {"attentionCount", attention},
                              {"reclaimableBytes", qint64(progress.reclaimableBytes)},
                              {"threatLevel", progress.threatLevel},
                              {"findings", rows}};
        std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        QString out = headline + u'\n';
        for (const OverviewFinding& f : findings) {
            out += QStringLiteral("[%1] %2 — %3\n").arg(overviewLevelText(f.level).toUpper(), overviewModeTitle(f.mode), f.title);
            if (!f.reason.isEmpty())
                out += QStringLiteral("    ") + f.reason + u'\n';
            for (const QString& d : f.details)
                out += QStringLiteral("    • ") + d + u'\n';
        }
        std::fputs(out.toUtf8().constData(), stdout);
    }
    // For cron and monitors: 0 when nothing needs attention.
    return attention > 0 ? 1 : 0;
}

} // namespace velmora::cli
