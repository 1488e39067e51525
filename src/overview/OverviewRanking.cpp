#include "overview/OverviewRanking.h"

#include "cleaning/FileSizeFormat.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace velmora {

namespace {

struct Ranked {
    OverviewFinding finding;
    int modeOrder = 0;   // protection 0, performance 1, cleaning 2
    int within = 0;      // order inside the mode (smaller first)
    std::int64_t bytes = 0;
    int sequence = 0;    // input order, so equal rows keep it
};

int severityRank(DiagnosticSeverity s)
{
    switch (s) {
    case DiagnosticSeverity::critical:
        return 0;
    case DiagnosticSeverity::warning:
        return 1;
    case DiagnosticSeverity::info:
        return 2;
    }
    return 2;
}

// The finding that best explains a metric: the most severe, the first of equals.
const DiagnosticFinding* leadingFinding(const QList<DiagnosticFinding>& findings)
{
    const DiagnosticFinding* best = nullptr;
    for (const DiagnosticFinding& f : findings) {
        if (!best || severityRank(f.severity) < severityRank(best->severity))
            best = &f;
    }
    return best;
}

// Threats rated low give no row; the others keep their level.
std::optional<OverviewLevel> threatLevel(ThreatSeverity severity)
{
    switch (severity) {
    case ThreatSeverity::high:
        return OverviewLevel::high;
    case ThreatSeverity::medium:
        return OverviewLevel::medium;
    case ThreatSeverity::low:
        return std::nullopt;
    }
    return std::nullopt;
}

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    return text.simplified();
}

} // namespace

std::vector<OverviewFinding> rankOverviewFindings(const OverviewInputs& inputs)
{
    std::vector<Ranked> rows;
    int sequence = 0;

    const auto kinds = allProtectionTypes();
    for (const OverviewCheckInput& check : inputs.checks) {
        const int kindOrder = int(std::find(kinds.begin(), kinds.end(), check.type) - kinds.begin());
        // Findings of one kind and level (changed packaged files) share one row: how many, and
        // the first few by name; the check's own list keeps every one of them.
        QHash<QPair<QString, int>, QList<const ProtectionThreatEntry*>> groups;
        QList<QPair<const ProtectionThreatEntry*, OverviewLevel>> shown;
        for (const ProtectionThreatEntry& threat : check.threats) {
            const std::optional<OverviewLevel> level = threatLevel(threat.severity);
            if (!level)
                continue;
            if (!threat.group.isEmpty())
                groups[{threat.group, int(*level)}] << &threat;
            shown << qMakePair(&threat, *level);
        }
        for (const auto& [threat, level] : shown) {
            const QList<const ProtectionThreatEntry*> group = threat->group.isEmpty() ? QList<const ProtectionThreatEntry*>() : groups.value({threat->group, int(level)});
            if (group.size() > 1 && group.first() != threat)
                continue;  // given by its group's row
            Ranked r;
            r.finding.mode = OverviewMode::protection;
            r.finding.level = level;
            r.finding.needsAttention = true;
            if (group.size() > 1) {
                const int total = std::max<int>(int(group.size()), threat->groupTotal);
                QStringList names;
                for (const ProtectionThreatEntry* member : group.mid(0, kGroupNamesShown))
                    names << oneLine(member->name);
                r.finding.title = rawValue(check.type) + QStringLiteral(": ") + QString::number(total) + u' ' + threat->group;
                r.finding.reason = names.join(QStringLiteral(", "))
                                   + (total > names.size() ? QStringLiteral(" and ") + QString::number(total - names.size()) + QStringLiteral(" more") : QString());
            } else {
                r.finding.title = rawValue(check.type) + QStringLiteral(": ") + oneLine(threat->name);
                r.finding.reason = oneLine(threat->recommendation.isEmpty() ? threat->path : threat->recommendation);
            }
            r.finding.target = rawValue(check.type);
            r.finding.kind = static_cast<int>(check.type);
            r.modeOrder = 0;
            r.within = kindOrder;
            r.sequence = sequence++;
            rows.push_back(std::move(r));
        }
    }

    for (const OverviewMetricInput& metric : inputs.metrics) {
        // A rating alone is no call to act: a metric counts when its rules found something the
        // user can do about (a warning or worse). A fact the user cannot change, an absent device
        // or an unknown reading gives at most an info finding and no row.
        const DiagnosticFinding* lead = leadingFinding(metric.findings);
        if (metric.status == MetricStatus::analyzing || !lead || lead->severity == DiagnosticSeverity::info)
            continue;
        const OverviewLevel level = lead->severity == DiagnosticSeverity::critical || metric.status == MetricStatus::poor
                                        ? OverviewLevel::high
                                        : OverviewLevel::medium;
        Ranked r;
        r.finding.mode = OverviewMode::performance;
        r.finding.level = level;
        r.finding.needsAttention = true;
        r.finding.title = titleOf(metric.type) + QStringLiteral(": ") + labelOf(metric.status)
                          + (metric.currentValue.isEmpty() ? QString() : QStringLiteral(" (") + oneLine(metric.currentValue) + u')');
        r.finding.reason = lead ? oneLine(lead->title) : oneLine(metric.details);
        r.finding.target = titleOf(metric.type);
        r.finding.kind = static_cast<int>(metric.type);
        r.finding.chatPrompt = lead ? lead->aiPrompt : QString();
        for (const DiagnosticFinding& f : metric.findings)
            r.finding.details << rawValueOf(f.severity) + QStringLiteral(": ") + oneLine(f.title);
        r.modeOrder = 1;
        // A critical finding puts a metric ahead of the others of its level; then kind order.
        const bool critical = lead && lead->severity == DiagnosticSeverity::critical;
        const int kindOrder = int(std::find(kAllPerformanceTypes.begin(), kAllPerformanceTypes.end(), metric.type) - kAllPerformanceTypes.begin());
        r.within = (critical ? 0 : 100) + kindOrder;
        r.sequence = sequence++;
        rows.push_back(std::move(r));
    }

    for (const OverviewReclaimInput& reclaim : inputs.reclaimable) {
        if (reclaim.bytes <= 0 || reclaim.itemCount <= 0)
            continue;
        Ranked r;
        r.finding.mode = OverviewMode::cleaning;
        r.finding.needsAttention = reclaim.bytes >= kReclaimAttentionBytes;
        r.finding.level = r.finding.needsAttention ? OverviewLevel::medium : OverviewLevel::low;
        r.finding.title = rawValue(reclaim.category) + QStringLiteral(": ") + formatFileSize(reclaim.bytes) + QStringLiteral(" to reclaim");
        r.finding.reason = QString::number(reclaim.itemCount) + (reclaim.itemCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
                           + (inputs.scanTitle.isEmpty() ? QString() : QStringLiteral(" found by ") + inputs.scanTitle);
        r.finding.target = rawValue(reclaim.category);
        r.finding.bytes = reclaim.bytes;
        r.modeOrder = 2;
        r.bytes = reclaim.bytes;
        r.sequence = sequence++;
        rows.push_back(std::move(r));
    }

    std::stable_sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
        return std::make_tuple(-int(a.finding.level), a.modeOrder, a.within, -a.bytes, a.sequence)
               < std::make_tuple(-int(b.finding.level), b.modeOrder, b.within, -b.bytes, b.sequence);
    });
    std::vector<OverviewFinding> out;
    out.reserve(rows.size());
    for (Ranked& r : rows)
        out.push_back(std::move(r.finding));
    return out;
}

int attentionCount(const std::vector<OverviewFinding>& findings)
{
    return int(std::count_if(findings.begin(), findings.end(), [](const OverviewFinding& f) { return f.needsAttention; }));
}

std::vector<OverviewReclaimInput> reclaimableByCategory(const std::vector<CleanableItem>& items)
{
    std::map<CleanCategory, OverviewReclaimInput> byCategory;
    for (const CleanableItem& item : items) {
        auto& r = byCategory[item.category];
        r.category = item.category;
        r.bytes += item.size;
        r.itemCount += 1;
    }
    std::vector<OverviewReclaimInput> out;
    for (auto& [category, r] : byCategory)
        out.push_back(r);
    return out;
}

bool overviewIsComplete(const OverviewProgress& progress)
{
    return progress.cleaningScanned && progress.metricsMeasured == int(kAllPerformanceTypes.size()) &&
           progress.checksDone == int(allProtectionTypes().size());
}

QString overviewHeadline(const OverviewProgress& progress, int attention)
{
    if (!progress.cleaningScanned && progress.metricsMeasured == 0 && progress.checksDone == 0 && attention == 0)
        return QStringLiteral("Not checked yet");
    const QString attentionPart = attention > 0 || overviewIsComplete(progress) ? attentionText(attention)
                                                                                : QStringLiteral("Not fully checked yet");
    const QString cleaningPart = progress.cleaningScanned ? formatFileSize(progress.reclaimableBytes) + QStringLiteral(" to reclaim")
                                                          : QStringLiteral("Cleaning not checked yet");
    const int checksTotal = int(allProtectionTypes().size());
    const QString protectionPart = progress.checksDone == 0 ? QStringLiteral("Protection not checked yet")
                                   : progress.checksDone < checksTotal
                                       ? progress.threatLevel + QStringLiteral(" (%1/%2 checks)").arg(progress.checksDone).arg(checksTotal)
                                       : progress.threatLevel;
    return attentionPart + QStringLiteral(" · ") + cleaningPart + QStringLiteral(" · ") + protectionPart;
}

QString attentionText(int count)
{
    if (count <= 0)
        return QStringLiteral("Nothing needs attention");
    if (count == 1)
        return QStringLiteral("1 thing needs attention");
    return QString::number(count) + QStringLiteral(" things need attention");
}

QString overviewModeTitle(OverviewMode mode)
{
    switch (mode) {
    case OverviewMode::cleaning:
        return QStringLiteral("Cleaning");
    case OverviewMode::performance:
        return QStringLiteral("Performance");
    case OverviewMode::protection:
        return QStringLiteral("Protection");
    }
    return {};
}

QString overviewLevelText(OverviewLevel level)
{
    switch (level) {
    case OverviewLevel::low:
        return QStringLiteral("Low");
    case OverviewLevel::medium:
        return QStringLiteral("Medium");
    case OverviewLevel::high:
        return QStringLiteral("High");
    }
    return {};
}

} // namespace velmora
