#include "protection/ProtectionListModels.h"

#include <QVariantMap>

namespace velmora {

QVariantList sortedFacts(const ProtectionFacts& facts)
{
    QVariantList out;
    for (auto it = facts.cbegin(); it != facts.cend(); ++it)  // QMap iterates by ascending key
        out << QVariantMap{{"key", it.key()}, {"value", it.value()}};
    return out;
}

int ProtectionCheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ProtectionCheckListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProtectionCheckItem& item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole: return item.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TitleRole: return rawValue(item.type);
    case IconRole: return protectionTypeIcon(item.type);
    case SubtitleRole: return m_texts ? protectionTypeSubtitle(item.type, *m_texts) : QString();
    case StatusRole: return threatStatusKey(item.status);
    case StatusLabelRole: return threatStatusLabel(item.status);
    case StatusIconRole: return threatStatusIcon(item.status);
    case StatusColorRole: return threatStatusColor(item.status);
    case DetailsRole: return item.details;
    case ThreatCountRole: return static_cast<int>(item.threats.size());
    case AdditionalInfoRole: return sortedFacts(item.additionalInfo);
    default: return {};
    }
}

QHash<int, QByteArray> ProtectionCheckListModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},           {TitleRole, "title"},
            {IconRole, "icon"},               {SubtitleRole, "subtitle"},
            {StatusRole, "status"},           {StatusLabelRole, "statusLabel"},
            {StatusIconRole, "statusIcon"},   {StatusColorRole, "statusColor"},
            {DetailsRole, "details"},         {ThreatCountRole, "threatCount"},
            {AdditionalInfoRole, "additionalInfo"}};
}

int ProtectionCheckListModel::rowOf(ProtectionType type) const
{
    for (int i = 0; i < count(); ++i) {
        if (rawValue(m_items[i].type) == rawValue(type))
            return i;
    }
    return -1;
}

void ProtectionCheckListModel::append(const ProtectionCheckItem& item)
{
    beginInsertRows({}, count(), count());
    m_items.append(item);
    endInsertRows();
    emit countChanged();
}

void ProtectionCheckListModel::replace(int row, const ProtectionCheckItem& item)
{
    m_items[row] = item;
    emit dataChanged(index(row), index(row));
}

int ProtectionThreatListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_limit > 0 ? std::min(totalCount(), m_limit) : totalCount();
}

QVariant ProtectionThreatListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProtectionThreatEntry& threat = m_threats.at(index.row());
    switch (role) {
    case ThreatIdRole: return threat.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case NameRole: return threat.name;
    case PathRole: return threat.path;
    case SeverityRole: return threatSeverityText(threat.severity);
    case RecommendationRole: return threat.recommendation;
    case SeverityColorRole: return severityColor(threat.severity);
    default: return {};
    }
}

QHash<int, QByteArray> ProtectionThreatListModel::roleNames() const
{
    return {{ThreatIdRole, "threatId"}, {NameRole, "name"},
            {PathRole, "path"},         {SeverityRole, "severity"},
            {RecommendationRole, "recommendation"}, {SeverityColorRole, "severityColor"}};
}

void ProtectionThreatListModel::setDisplayLimit(int limit)
{
    if (limit == m_limit)
        return;
    beginResetModel();
    m_limit = std::max(0, limit);
    endResetModel();
    emit threatsChanged();
}

void ProtectionThreatListModel::setThreats(const QList<ProtectionThreatEntry>& threats)
{
    beginResetModel();
    m_threats = threats;
    endResetModel();
    emit threatsChanged();
}

} // namespace velmora
