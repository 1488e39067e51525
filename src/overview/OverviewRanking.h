#pragma once

// The care overview's one list: what the three modes found, as plain rows ranked by how much
// they matter. A pure function of the modes' results, so the window and the command line agree.

#include "cleaning/CleaningTypes.h"
#include "performance/PerformanceTypes.h"
#include "protection/ProtectionTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace velmora {

// One finished protection check: its kind and what it found.
struct OverviewCheckInput {
    ProtectionType type = ProtectionType::malwareCheck;
    QList<ProtectionThreatEntry> threats;
};

// One measured metric (still-analyzing metrics are left out by the caller or ignored here).
struct OverviewMetricInput {
    PerformanceType type = PerformanceType::cpuOptimize;
    MetricStatus status = MetricStatus::analyzing;
    QString currentValue;
    QString details;
    QList<DiagnosticFinding> findings;
};

// The reclaimable bytes of one category in the last scan.
struct OverviewReclaimInput {
    CleanCategory category = CleanCategory::systemCache;
    std::int64_t bytes = 0;
    int itemCount = 0;
};

struct OverviewInputs {
    std::vector<OverviewCheckInput> checks;
    std::vector<OverviewMetricInput> metrics;
    std::vector<OverviewReclaimInput> reclaimable;
    QString scanTitle; // the scan that found the reclaimable items ("Quick Clean")
};

enum class OverviewMode { cleaning, performance, protection };
// Worse is larger.
enum class OverviewLevel { low, medium, high };

struct OverviewFinding {
    OverviewMode mode = OverviewMode::cleaning;
    OverviewLevel level = OverviewLevel::low;
    bool needsAttention = false;
    QString title;         // "Adware Check: Suspicious launch agent"
    QString reason;        // one line
    QString target;        // the row in its mode: a check or metric title, or a category
    int kind = -1;         // that check's ProtectionType or metric's PerformanceType; -1 for a category
    QString chatPrompt;    // the question the "Ask AI" button sends; empty for "Discuss"
    std::int64_t bytes = 0; // reclaimable rows only
    QStringList details;   // a metric's findings, one line each
};

// Categories holding at least this much are worth a look on their own.
inline constexpr std::int64_t kReclaimAttentionBytes = 1'000'000'000;

// Names a row of grouped findings shows before "and N more".
inline constexpr int kGroupNamesShown = 3;

// The ranked list. High before medium before low; within a level protection before performance
// before cleaning; threats keep check order then their own order; metrics with a critical finding
// come before the rest, then kind order; reclaimable space largest first. Threats rated Low,
// metrics without a warning or critical finding (whatever their rating) and empty categories give
// no row. Findings of a check that share a group and level give one row, where the first of them
// stands: "System Integrity: 57 changed packaged files", naming the first few. A metric with a
// critical finding, or rated Poor, is high; one with a warning medium.
std::vector<OverviewFinding> rankOverviewFindings(const OverviewInputs& inputs);

int attentionCount(const std::vector<OverviewFinding>& findings);

// "3 things need attention", "1 thing needs attention", "Nothing needs attention".
QString attentionText(int count);

// The reclaimable bytes of each category that holds any of `items`, in category order.
std::vector<OverviewReclaimInput> reclaimableByCategory(const std::vector<CleanableItem>& items);

// How far a check of everything got.
struct OverviewProgress {
    bool cleaningScanned = false; // a Quick Clean scan finished (or left items)
    std::int64_t reclaimableBytes = 0;
    int metricsMeasured = 0;
    int checksDone = 0;
    QString threatLevel; // the checks' overall level
};
bool overviewIsComplete(const OverviewProgress& progress);
// "2 things need attention · 5.5 MB to reclaim · Medium Risk". Each part says what is known;
// what has not run says so instead of sounding fine ("Not checked yet" when nothing ran).
QString overviewHeadline(const OverviewProgress& progress, int attention);

QString overviewModeTitle(OverviewMode mode);
QString overviewLevelText(OverviewLevel level);

} // namespace velmora
