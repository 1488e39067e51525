#include "performance/PerformanceMetricListModel.h"

#include <QMetaProperty>

namespace velmora {

int PerformanceMetricListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_metrics ? 0 : static_cast<int>(m_metrics->size());
}

QVariant PerformanceMetricListModel::data(const QModelIndex& index, int role) const
{
    if (!m_metrics || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PerformanceMetric& metric = m_metrics->at(index.row());
    if (role == Qt::DisplayRole)
        return metric.title();
    if (role == MetricRole)
        return QVariant::fromValue(metric);
    // Any other role falls outside the property table and reads as no value.
    const QMetaProperty property = PerformanceMetric::staticMetaObject.property(role - FirstPropertyRole);
    return property.isValid() ? property.readOnGadget(&metric) : QVariant();
}

QHash<int, QByteArray> PerformanceMetricListModel::roleNames() const
{
    QHash<int, QByteArray> names{{Qt::DisplayRole, QByteArrayLiteral("display")}, {MetricRole, QByteArrayLiteral("metric")}};
    const QMetaObject& meta = PerformanceMetric::staticMetaObject;
    for (int i = 0; i < meta.propertyCount(); ++i)
        names.insert(FirstPropertyRole + i, meta.property(i).name());
    return names;
}

void PerformanceMetricListModel::rowAppended(int row)
{
    beginInsertRows({}, row, row);
    endInsertRows();
}

void PerformanceMetricListModel::rowChanged(int row) { emit dataChanged(index(row), index(row)); }

} // namespace velmora
