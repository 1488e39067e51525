#pragma once

// The state of the Performance mode: one metric per kind measured so far, which kind is being
// measured, and which metric the chat is about. Lives on the GUI thread; collectors run on a
// worker pool and their readings are applied back on the GUI thread in the order they finish.

#include "performance/LiveSampler.h"
#include "performance/PerformanceMetricListModel.h"
#include "performance/PerformanceSystemStats.h"
#include "performance/PerformanceTypes.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class SystemFacts;

class PerformanceViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(QAbstractListModel* performanceMetrics READ metricsModel CONSTANT)
    Q_PROPERTY(QString currentlyScanningType READ currentlyScanningTypeTitle NOTIFY currentlyScanningTypeChanged)
    // The metric the chat is about; not valid while there is none.
    Q_PROPERTY(velmora::PerformanceMetric selectedMetricForChat READ selectedMetricForChat NOTIFY selectedMetricForChatChanged)
    Q_PROPERTY(int excellentCount READ excellentCount NOTIFY metricsChanged)
    Q_PROPERTY(int metricCount READ metricCount NOTIFY metricsChanged)
    // One metric per kind, indexed by the kind's PerformanceTypes value (metricFor of each).
    Q_PROPERTY(QList<velmora::PerformanceMetric> metricsByType READ metricsByType NOTIFY metricsChanged)
    // The kind the screen shows, and its metric (not valid while that kind has none).
    Q_PROPERTY(velmora::PerformanceTypes::PerformanceType selectedType READ selectedType WRITE setSelectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(velmora::PerformanceMetric selectedMetric READ selectedMetric NOTIFY selectedMetricChanged)
    // [{type, title, icon}] per kind, in declaration order.
    Q_PROPERTY(QVariantList allTypes READ allTypes CONSTANT)
    // The live graphs' samples; null when the view model was made without them.
    Q_PROPERTY(velmora::LiveSampler* liveSampler READ typedLiveSampler CONSTANT)
public:
    // Measures one kind; called on a worker thread, possibly for several kinds at once.
    using Collector = std::function<MetricReading(PerformanceType)>;

    explicit PerformanceViewModel(Collector collector, QObject* parent = nullptr);
    ~PerformanceViewModel() override;

    static Collector collectorFor(std::shared_ptr<SystemFacts> facts);

    const QList<PerformanceMetric>& performanceMetrics() const { return m_metrics; }
    std::optional<PerformanceType> currentlyScanningType() const { return m_scanning; }
    const PerformanceMetric& selectedMetricForChat() const { return m_selectedForChat; }

    // QML side: kinds by their PerformanceTypes value. A value outside the enumeration (QML passes
    // plain numbers) measures nothing and reads as empty.
    Q_INVOKABLE void analyzeMetric(velmora::PerformanceTypes::PerformanceType type);
    // The metric of a kind; while the kind has none, a metric of that kind that is not valid.
    PerformanceMetric metricFor(PerformanceType type) const;
    // For tests that name the kind by its title.
    PerformanceMetric metricFor(const QString& title) const;
    Q_INVOKABLE QVariantMap typeInfo(velmora::PerformanceTypes::PerformanceType type) const;
    Q_INVOKABLE void setSelectedMetricForChat(velmora::PerformanceTypes::PerformanceType type);
    Q_INVOKABLE void clearSelectedMetricForChat();

    QAbstractListModel* metricsModel() { return &m_model; }
    QString currentlyScanningTypeTitle() const;
    int excellentCount() const;
    int metricCount() const { return static_cast<int>(m_metrics.size()); }
    QList<PerformanceMetric> metricsByType() const;
    PerformanceType selectedType() const { return m_selectedType; }
    void setSelectedType(PerformanceType type);
    PerformanceMetric selectedMetric() const { return metricFor(m_selectedType); }
    QVariantList allTypes() const;

    // Hands over the live graphs' sampler (set once, before the screens read it).
    void setLiveSampler(QObject* sampler);
    QObject* liveSampler() const { return m_liveSampler; }
    LiveSampler* typedLiveSampler() const { return qobject_cast<LiveSampler*>(m_liveSampler); }

signals:
    void metricsChanged();
    void currentlyScanningTypeChanged();
    void selectedMetricForChatChanged();
    void selectedTypeChanged();
    void selectedMetricChanged();
    // After a reading of `type` was applied.
    void readingApplied(int typeIndex);

private:
    void applyReading(const MetricReading& reading);
    int indexOf(PerformanceType type) const;

    Collector m_collector;
    QList<PerformanceMetric> m_metrics;
    PerformanceMetricListModel m_model;
    std::optional<PerformanceType> m_scanning;
    PerformanceMetric m_selectedForChat;
    PerformanceType m_selectedType = PerformanceType::cpuOptimize;
    QObject* m_liveSampler = nullptr;
};

} // namespace velmora
