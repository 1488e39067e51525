#include "performance/PerformanceMetricListModel.h"

#include "core/GadgetRoles.h"

namespace velmora {

namespace {

using MetricRoles = GadgetRoles<PerformanceMetric, PerformanceMetricListModel::FirstPropertyRole>;

} // namespace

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
    return MetricRoles::read(metric, role);
}

QHash<int, QByteArray> PerformanceMetricListModel::roleNames() const
{
    QHash<int, QByteArray> names = MetricRoles::names();
    names.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
    names.insert(MetricRole, QByteArrayLiteral("metric"));
    return names;
}

void PerformanceMetricListModel::rowAppended(int row)
{
    beginInsertRows({}, row, row);
    endInsertRows();
}

void PerformanceMetricListModel::rowChanged(int row) { emit dataChanged(index(row), index(row)); }

} // namespace velmora
