#include "overview/OverviewViewModel.h"

#include "cleaning/CleaningViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "protection/ProtectionViewModel.h"

namespace velmora {

namespace {
QString modeKey(OverviewMode mode) { return overviewModeTitle(mode); }

QString modeIcon(OverviewMode mode)
{
    switch (mode) {
    case OverviewMode::cleaning:
        return QStringLiteral("sparkles");
    case OverviewMode::performance:
        return QStringLiteral("speedometer");
    case OverviewMode::protection:
        return QStringLiteral("shield.fill");
    }
    return {};
}
} // namespace

OverviewViewModel::OverviewViewModel(CleaningViewModel* cleaning, PerformanceViewModel* performance,
                                     ProtectionViewModel* protection, QObject* parent)
    : QObject(parent)
{
    setCleaning(cleaning);
    setPerformance(performance);
    setProtection(protection);
    refresh();
}

void OverviewViewModel::setCleaning(CleaningViewModel* cleaning)
{
    if (!cleaning || m_cleaning)
        return;
    m_cleaning = cleaning;
    connect(m_cleaning, &CleaningViewModel::totalsChanged, this, &OverviewViewModel::refresh);
    connect(m_cleaning, &CleaningViewModel::scanningProgressChanged, this, &OverviewViewModel::updateProgress);
    connect(m_cleaning, &CleaningViewModel::itemsScannedChanged, this, &OverviewViewModel::updateProgress);
    connect(m_cleaning, &CleaningViewModel::isCleaningChanged, this, &OverviewViewModel::updateProgress);
    connect(m_cleaning, &CleaningViewModel::isScanningChanged, this, [this] {
        // The scan's results are in once the view model leaves its scanning state.
        if (m_checking && !m_cleaning->isScanning())
            m_cleaningDone = true;
        // A finished scan leaves the view model at full progress; a cancelled one at zero.
        if (!m_cleaning->isScanning() && m_cleaning->scanningProgress() >= 1.0)
            m_cleaningScanned = true;
        refresh();
    });
    refresh();
}

void OverviewViewModel::setPerformance(PerformanceViewModel* performance)
{
    if (!performance || m_performance)
        return;
    m_performance = performance;
    connect(m_performance, &PerformanceViewModel::metricsChanged, this, &OverviewViewModel::refresh);
    refresh();
}

void OverviewViewModel::setProtection(ProtectionViewModel* protection)
{
    if (!protection || m_protection)
        return;
    m_protection = protection;
    connect(m_protection, &ProtectionViewModel::protectionChecksChanged, this, &OverviewViewModel::refresh);
    connect(m_protection, &ProtectionViewModel::overallThreatLevelChanged, this, &OverviewViewModel::refresh);
    refresh();
}

bool OverviewViewModel::canCheck() const
{
    return !m_checking && !(m_cleaning && (m_cleaning->isScanning() || m_cleaning->isCleaning()));
}

void OverviewViewModel::checkEverything()
{
    if (!canCheck())
        return;
    if (m_ensureAll)
        m_ensureAll();
    m_checking = true;
    m_cleaningDone = !m_cleaning;
    emit progressChanged();
    if (m_cleaning)
        m_cleaning->startScan(ScanType::quickClean);
    if (m_performance) {
        for (PerformanceType t : kAllPerformanceTypes)
            m_performance->analyzeMetric(t);
    }
    if (m_protection) {
        for (ProtectionType t : allProtectionTypes())
            m_protection->scanCheck(t);
    }
    refresh();
}

int OverviewViewModel::metricsTotal() const { return int(kAllPerformanceTypes.size()); }
int OverviewViewModel::checksTotal() const { return int(allProtectionTypes().size()); }

int OverviewViewModel::metricsMeasured() const
{
    if (!m_performance)
        return 0;
    int n = 0;
    for (const PerformanceMetric& m : m_performance->performanceMetrics())
        n += m.status != MetricStatus::analyzing ? 1 : 0;
    return n;
}

int OverviewViewModel::checksDone() const
{
    if (!m_protection)
        return 0;
    int n = 0;
    for (const ProtectionCheckItem& c : m_protection->protectionChecks())
        n += c.status != ThreatStatus::scanning ? 1 : 0;
    return n;
}

double OverviewViewModel::cleaningProgress() const
{
    if (!m_cleaning)
        return 0;
    if (m_cleaning->isScanning())
        return m_cleaning->scanningProgress();
    return m_cleaningDone || !m_checking ? 1.0 : 0.0;
}

QString OverviewViewModel::cleaningProgressText() const
{
    if (!m_cleaning)
        return {};
    if (m_cleaning->isScanning()) {
        // A running count tells more than a share while a large cache is measured.
        const qint64 scanned = m_cleaning->itemsScanned();
        return QString::number(scanned) + (scanned == 1 ? QStringLiteral(" item scanned") : QStringLiteral(" items scanned"));
    }
    const int n = int(m_cleaning->cleanableItems().size());
    return QString::number(n) + (n == 1 ? QStringLiteral(" item found") : QStringLiteral(" items found"));
}

qint64 OverviewViewModel::reclaimableBytes() const { return m_cleaning ? m_cleaning->totalSize() : 0; }

QString OverviewViewModel::threatLevel() const
{
    return m_protection ? m_protection->overallThreatLevel() : QStringLiteral("Unknown");
}

bool OverviewViewModel::hasResults() const
{
    return (m_cleaning && !m_cleaning->cleanableItems().empty()) || metricsMeasured() > 0 || checksDone() > 0;
}

OverviewProgress OverviewViewModel::progress() const
{
    return {m_cleaningScanned || (m_cleaning && !m_cleaning->cleanableItems().empty()), reclaimableBytes(), metricsMeasured(),
            checksDone(), threatLevel()};
}

bool OverviewViewModel::isComplete() const { return overviewIsComplete(progress()); }

QString OverviewViewModel::headline() const { return overviewHeadline(progress(), attentionCount(m_findings)); }

OverviewInputs OverviewViewModel::currentInputs() const
{
    OverviewInputs in;
    if (m_protection) {
        for (const ProtectionCheckItem& c : m_protection->protectionChecks()) {
            if (c.status != ThreatStatus::scanning)
                in.checks.push_back({c.type, c.threats});
        }
    }
    if (m_performance) {
        for (const PerformanceMetric& m : m_performance->performanceMetrics())
            in.metrics.push_back({m.type, m.status, m.currentValue, m.details, m.diagnostics});
    }
    if (m_cleaning) {
        in.reclaimable = reclaimableByCategory(m_cleaning->cleanableItems());
        in.scanTitle = rawValue(m_cleaning->currentScanType());
    }
    return in;
}

QVariantList OverviewViewModel::findingsList() const
{
    QVariantList out;
    int row = 0;
    for (const OverviewFinding& f : m_findings) {
        out.append(QVariantMap{{"row", row++},
                               {"mode", modeKey(f.mode)},
                               {"icon", modeIcon(f.mode)},
                               {"level", overviewLevelText(f.level)},
                               {"needsAttention", f.needsAttention},
                               {"title", f.title},
                               {"reason", f.reason},
                               {"target", f.target},
                               {"kind", f.kind},
                               {"chatPrompt", f.chatPrompt},
                               {"chatLabel", f.mode == OverviewMode::performance && !f.chatPrompt.isEmpty() ? QStringLiteral("Ask AI")
                                                                                                            : QStringLiteral("Discuss")},
                               {"details", f.details}});
    }
    return out;
}

void OverviewViewModel::refresh()
{
    m_findings = rankOverviewFindings(currentInputs());
    emit findingsChanged();
    updateProgress();
}

void OverviewViewModel::updateProgress()
{
    if (m_checking && m_cleaningDone && metricsMeasured() == metricsTotal() && checksDone() == checksTotal()) {
        m_checking = false;
        emit progressChanged();
        emit finished();
        return;
    }
    emit progressChanged();
}

} // namespace velmora
