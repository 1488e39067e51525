/*
 * Keeps the Performance mode's metrics, at most one row per kind, and mirrors every change into a
 * list model that shares the same list. analyzeMetric marks or adds the kind's row, records that
 * kind as being scanned, and sends the collector to a shared worker pool. applyReading, passed to
 * runInBackground as the completion callback, copies the reading into the row, clears the scanning
 * marker if it still names that kind, and emits readingApplied. Lookups by kind go through a
 * linear indexOf, and metricFor gives a default metric of that kind when no row exists.
 */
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
    // A function-local static is initialised exactly once, even if the first calls race, so every
    // caller gets the same pool.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At most eight collectors run at once; any further measurements wait in the pool's queue.
        p->setMaxThreadCount(8);
        return p;
    }();
    return pool;
}

// QML hands enumeration parameters over as plain numbers, which may lie outside it.
bool isKnown(PerformanceType type) { return !titleOf(type).isEmpty(); }

} // namespace

PerformanceViewModel::PerformanceViewModel(Collector collector, QObject* parent)
    : QObject(parent), m_collector(std::move(collector)), m_model(this)
{
    // The model reads m_metrics through this pointer, so each change to the list must be followed
    // by rowChanged or rowAppended, or views show stale rows.
    m_model.setMetrics(&m_metrics);
    // selectedMetric is recomputed from m_metrics, so any change to the list must also notify
    // bindings on the selected metric.
    connect(this, &PerformanceViewModel::metricsChanged, this, &PerformanceViewModel::selectedMetricChanged);
}

PerformanceViewModel::~PerformanceViewModel() = default;

void PerformanceViewModel::setLiveSampler(QObject* sampler)
{
    m_liveSampler = sampler;
    // Parenting hands ownership to the view model, which then deletes the sampler with itself.
    if (sampler)
        sampler->setParent(this);
}

PerformanceViewModel::Collector PerformanceViewModel::collectorFor(std::shared_ptr<SystemFacts> facts)
{
    // The shared_ptr is captured by value, so SystemFacts stays alive while any copy of the
    // collector runs, even after the view model is gone.
    return [facts](PerformanceType type) { return PerformanceSystemStats(*facts).collectMetric(type); };
}

int PerformanceViewModel::indexOf(PerformanceType type) const
{
    // Rows stay unique per kind because analyzeMetric appends only when this search returns -1.
    for (int i = 0; i < m_metrics.size(); ++i)
        if (m_metrics[i].type == type)
            return i;
    return -1;
}

void PerformanceViewModel::analyzeMetric(PerformanceType type)
{
    // An out-of-range value from QML changes nothing and emits no signal.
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
        // A new row carries only an id and its kind; every other field keeps its default until the
        // reading lands.
        PerformanceMetric m;
        m.id = QUuid::createUuid();
        m.type = type;
        m_metrics.append(m);
        m_model.rowAppended(static_cast<int>(m_metrics.size()) - 1);
    }
    emit metricsChanged();
    // A later request overwrites the marker. For example, analysing cpu then memory leaves memory
    // marked, and the cpu reading that arrives first does not clear it.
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
    // A reading for any other kind leaves the marker alone.
    if (m_scanning == reading.type) {
        m_scanning.reset();
        emit currentlyScanningTypeChanged();
    }
    // Emitted even when no row matched the reading's kind.
    emit readingApplied(static_cast<int>(reading.type));
}

PerformanceMetric PerformanceViewModel::metricFor(PerformanceType type) const
{
    const int i = indexOf(type);
    if (i >= 0)
        return m_metrics[i];
    PerformanceMetric none;
    none.type = type;
    return none;
}

PerformanceMetric PerformanceViewModel::metricFor(const QString& title) const
{
    const auto type = performanceTypeFromTitle(title);
    // An unrecognised title gives a fully default metric whose kind is not set.
    return type ? metricFor(*type) : PerformanceMetric();
}

QList<PerformanceMetric> PerformanceViewModel::metricsByType() const
{
    // Each kind's value is used as its index, so the values must be distinct and below the number
    // of kinds.
    QList<PerformanceMetric> out(static_cast<qsizetype>(kAllPerformanceTypes.size()));
    for (PerformanceType t : kAllPerformanceTypes)
        out[static_cast<int>(t)] = metricFor(t);
    return out;
}

void PerformanceViewModel::setSelectedType(PerformanceType type)
{
    // No signal fires for a repeated or unknown kind.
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
    // This is a snapshot copy: later readings of that kind do not reach it until this is called
    // again.
    m_selectedForChat = metricFor(type);
    emit selectedMetricForChatChanged();
}

void PerformanceViewModel::clearSelectedMetricForChat()
{
    m_selectedForChat = {};
    emit selectedMetricForChatChanged();
}

QString PerformanceViewModel::currentlyScanningTypeTitle() const { return m_scanning ? titleOf(*m_scanning) : QString(); }

int PerformanceViewModel::excellentCount() const
{
    // Counts only rows whose status is excellent; rows still being analysed do not count.
    return static_cast<int>(std::count_if(m_metrics.begin(), m_metrics.end(), [](const auto& m) { return m.status == MetricStatus::excellent; }));
}

QVariantList PerformanceViewModel::allTypes() const
{
    QVariantList out;
    // fromValue keeps the enumeration type, so QML gets the kind itself and not a bare number.
    for (PerformanceType t : kAllPerformanceTypes)
        out.append(QVariantMap{{"type", QVariant::fromValue(t)}, {"title", titleOf(t)}, {"icon", iconOf(t)}});
    return out;
}

} // namespace velmora
