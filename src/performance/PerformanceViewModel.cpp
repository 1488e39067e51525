#include "performance/PerformanceViewModel.h"

#include "core/BackgroundTask.h"
#include "platform/SystemFacts.h"

#include <QThreadPool>

namespace velmora {

namespace {

// Measurements wait on child processes, not on the processor, so several may run at once
// without holding up the shared pool. Never destroyed: a measurement may outlive every view model.
QThreadPool* measurementPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return pool;
}

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

// QML hands enumeration parameters over as plain numbers, which may lie outside it.
bool isKnown(PerformanceType type) { return !titleOf(type).isEmpty(); }

} // namespace

PerformanceViewModel::PerformanceViewModel(Collector collector, QObject* parent)
    : QObject(parent), m_collector(std::move(collector)), m_model(this)
{
    m_model.setMetrics(&m_metrics);
    connect(this, &PerformanceViewModel::metricsChanged, this, &PerformanceViewModel::selectedMetricChanged);
}

PerformanceViewModel::~PerformanceViewModel() = default;

void PerformanceViewModel::setLiveSampler(QObject* sampler)
{
    m_liveSampler = sampler;
    if (sampler)
        sampler->setParent(this);
}

PerformanceViewModel::Collector PerformanceViewModel::collectorFor(std::shared_ptr<SystemFacts> facts)
{
    return [facts](PerformanceType type) { return PerformanceSystemStats(*facts).collectMetric(type); };
}

int PerformanceViewModel::indexOf(PerformanceType type) const
{
    for (int i = 0; i < m_metrics.size(); ++i)
        if (m_metrics[i].type == type)
            return i;
    return -1;
}

std::optional<PerformanceMetric> PerformanceViewModel::metricOf(PerformanceType type) const
{
    const int i = indexOf(type);
    if (i < 0)
        return std::nullopt;
    return m_metrics[i];
}

void PerformanceViewModel::analyzeMetric(PerformanceType type)
{
    if (!isKnown(type))
        return;
    const int i = indexOf(type);
    if (i >= 0) {
        // Score, pairs and findings stay visible until the new reading replaces them.
        PerformanceMetric& m = m_metrics[i];
        m.status = MetricStatus::analyzing;
        m.currentValue.clear();
        m.details.clear();
        m_model.rowChanged(i);
    } else {
        PerformanceMetric m;
        m.id = QUuid::createUuid();
        m.type = type;
        m_metrics.append(m);
        m_model.rowAppended(static_cast<int>(m_metrics.size()) - 1);
    }
    emit metricsChanged();
    m_scanning = type;
    emit currentlyScanningTypeChanged();

    // A released view model drops the reading; the measurement itself always runs to its end.
    runInBackground(measurementPool(), this, [collector = m_collector, type] { return collector(type); },
                    [this](const MetricReading& reading) { applyReading(reading); });
}

void PerformanceViewModel::applyReading(const MetricReading& reading)
{
    const int i = indexOf(reading.type);
    if (i >= 0) {
        copyReadingInto(reading, m_metrics[i]);
        m_model.rowChanged(i);
        emit metricsChanged();
    }
    if (m_scanning == reading.type) {
        m_scanning.reset();
        emit currentlyScanningTypeChanged();
    }
    emit readingApplied(static_cast<int>(reading.type));
}

QVariantMap PerformanceViewModel::metricFor(PerformanceType type) const
{
    const auto metric = metricOf(type);
    return metric ? toVariantMap(*metric) : QVariantMap();
}

QVariantMap PerformanceViewModel::metricFor(const QString& title) const
{
    const auto type = performanceTypeFromTitle(title);
    return type ? metricFor(*type) : QVariantMap();
}

QVariantMap PerformanceViewModel::metricsByType() const
{
    QVariantMap out;
    for (const PerformanceMetric& metric : m_metrics)
        out.insert(QString::number(static_cast<int>(metric.type)), toVariantMap(metric));
    return out;
}

void PerformanceViewModel::setSelectedType(PerformanceType type)
{
    if (type == m_selectedType || !isKnown(type))
        return;
    m_selectedType = type;
    emit selectedTypeChanged();
    emit selectedMetricChanged();
}

QVariantMap PerformanceViewModel::typeInfo(PerformanceType type) const
{
    if (!isKnown(type))
        return {};
    return {{"title", titleOf(type)},
            {"icon", iconOf(type)},
            {"subtitle", subtitleOf(type)},
            {"measuring", measuringTextOf(type)},
            {"impact", impactTextOf(type)}};
}

void PerformanceViewModel::setSelectedMetricForChat(PerformanceType type)
{
    m_selectedForChat = isKnown(type) ? metricOf(type) : std::nullopt;
    emit selectedMetricForChatChanged();
}

void PerformanceViewModel::clearSelectedMetricForChat()
{
    m_selectedForChat.reset();
    emit selectedMetricForChatChanged();
}

QString PerformanceViewModel::currentlyScanningTypeTitle() const { return m_scanning ? titleOf(*m_scanning) : QString(); }

QVariantMap PerformanceViewModel::selectedMetricForChatMap() const
{
    return m_selectedForChat ? toVariantMap(*m_selectedForChat) : QVariantMap();
}

int PerformanceViewModel::excellentCount() const
{
    return static_cast<int>(std::count_if(m_metrics.begin(), m_metrics.end(), [](const auto& m) { return m.status == MetricStatus::excellent; }));
}

QVariantList PerformanceViewModel::allTypes() const
{
    QVariantList out;
    for (PerformanceType t : kAllPerformanceTypes)
        out.append(QVariantMap{{"type", QVariant::fromValue(t)}, {"title", titleOf(t)}, {"icon", iconOf(t)}});
    return out;
}

QVariantMap PerformanceViewModel::toVariantMap(const PerformanceMetric& m)
{
    QVariantList pairs;
    for (auto it = m.additionalDetails.cbegin(); it != m.additionalDetails.cend(); ++it)
        pairs.append(QVariantMap{{"key", it.key()}, {"value", it.value()}});
    QVariantList findings;
    for (const DiagnosticFinding& d : m.diagnostics) {
        findings.append(QVariantMap{{"id", idText(d.id)},
                                    {"severity", rawValueOf(d.severity)},
                                    {"icon", iconOf(d.severity)},
                                    {"color", colorNameOf(d.severity)},
                                    {"title", d.title},
                                    {"detail", d.detail},
                                    {"aiPrompt", d.aiPrompt}});
    }
    const DiagnosticSeverity top = highestSeverity(m.diagnostics);
    return {{"metricId", idText(m.id)},
            {"type", titleOf(m.type)},
            {"icon", iconOf(m.type)},
            {"subtitle", subtitleOf(m.type)},
            {"status", caseNameOf(m.status)},
            {"statusLabel", labelOf(m.status)},
            {"statusIcon", iconOf(m.status)},
            {"statusColor", colorNameOf(m.status)},
            {"currentValue", m.currentValue},
            {"details", m.details},
            {"canOptimize", m.canOptimize},
            {"optimizeTip", platformPerformanceTexts().optimizeTip},
            {"percentageValue", m.percentageValue},
            {"pairs", pairs},
            {"diagnostics", findings},
            {"highestSeverityIcon", iconOf(top)},
            {"highestSeverityColor", colorNameOf(top)}};
}

} // namespace velmora
