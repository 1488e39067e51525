#pragma once

#include "performance/PerformanceTypes.h"

#include <QAbstractListModel>
#include <QList>

namespace velmora {

// performanceMetrics as a list for QML; each row is one metric. The roles are the metric's own
// properties (PerformanceMetric's meta-object) plus `metric`, the whole value; the display role
// is the kind's title.
class PerformanceMetricListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { MetricRole = Qt::UserRole, FirstPropertyRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMetrics(const QList<PerformanceMetric>* metrics) { m_metrics = metrics; }
    void rowAppended(int row);
    void rowChanged(int row);

private:
    const QList<PerformanceMetric>* m_metrics = nullptr;
};

} // namespace velmora
