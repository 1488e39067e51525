#include "performance/PerformanceMetricListModel.h"

#include "performance/PerformanceViewModel.h"

namespace velmora {

namespace {

const QList<QByteArray>& roleKeys()
{
    static const QList<QByteArray> keys{"metricId", "type", "icon", "subtitle", "status", "statusLabel", "statusIcon", "statusColor",
                                        "currentValue", "details", "canOptimize", "percentageValue", "pairs", "diagnostics"};
    return keys;
}

} // namespace

int PerformanceMetricListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_metrics ? 0 : static_cast<int>(m_metrics->size());
}

QVariant PerformanceMetricListModel::data(const QModelIndex& index, int role) const
{
    if (!m_metrics || !index.isValid() || index.row() >= m_metrics->size())
        return {};
    const int key = role - Qt::UserRole;
    if (key < 0 || key >= roleKeys().size())
        return {};
    return PerformanceViewModel::toVariantMap(m_metrics->at(index.row())).value(QString::fromLatin1(roleKeys()[key]));
}

QHash<int, QByteArray> PerformanceMetricListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < roleKeys().size(); ++i)
        names.insert(Qt::UserRole + i, roleKeys()[i]);
    return names;
}

void PerformanceMetricListModel::rowAppended(int row)
{
    beginInsertRows({}, row, row);
    endInsertRows();
}

void PerformanceMetricListModel::rowChanged(int row) { emit dataChanged(index(row), index(row)); }

} // namespace velmora
