/*
 * Two Qt list models feed the Protection screens in QML. The check model grows by appending items
 * and changes one row at a time through replace, usually at a row found with rowOf. The threat
 * model swaps its whole list at once and can cap how many rows it shows. Both build their roles
 * with GadgetRoles over the record type, answer Qt::DisplayRole with the item's title or the
 * threat's name, and only have top-level rows. Each change runs through Qt's insert, reset or
 * dataChanged notifications before the count or threats signal fires.
 */
#include "protection/ProtectionListModels.h"

#include "core/GadgetRoles.h"

#include <algorithm>

namespace velmora {

namespace {

using CheckRoles = GadgetRoles<ProtectionCheckItem>;
using ThreatRoles = GadgetRoles<ProtectionThreatEntry>;

} // namespace

// Static, so a caller can find a role, for example to match it in dataChanged, without holding a
// model instance.
int ProtectionCheckListModel::roleOf(QByteArrayView property)
{
    return CheckRoles::roleOf(property);
}

int ProtectionCheckListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent asks for child rows, and there are none.
    return parent.isValid() ? 0 : count();
}

QVariant ProtectionCheckListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away indexes from another model, rows out of range and indexes that have a
    // parent, so the at() below always gets a row inside m_items.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProtectionCheckItem& item = m_items.at(index.row());
    // DisplayRole comes from title() and not from the role table; every other role is read from
    // the gadget property that roleNames gives that role.
    return role == Qt::DisplayRole ? QVariant(item.title()) : CheckRoles::read(item, role);
}

QHash<int, QByteArray> ProtectionCheckListModel::roleNames() const
{
    // Built on the first call and shared after that, because the names depend only on the record
    // type.
    static const QHash<int, QByteArray> names = CheckRoles::names();
    return names;
}

int ProtectionCheckListModel::rowOf(ProtectionType type) const
{
    // A linear scan that compares the raw enum values; if two items have the same type, the first
    // row wins.
    for (int i = 0; i < count(); ++i) {
        if (rawValue(m_items[i].type) == rawValue(type))
            return i;
    }
    return -1;
}

void ProtectionCheckListModel::append(const ProtectionCheckItem& item)
{
    // Announces exactly one new row at the end, at index count(), before the append. countChanged
    // fires only after endInsertRows, so anything that reads count then sees the new size.
    beginInsertRows({}, count(), count());
    m_items.append(item);
    endInsertRows();
    emit countChanged();
}

void ProtectionCheckListModel::replace(int row, const ProtectionCheckItem& item)
{
    // The caller must pass a row in [0, count()), such as a non-negative result of rowOf. The row
    // count stays the same, so only dataChanged is sent and countChanged is not.
    m_items[row] = item;
    emit dataChanged(index(row), index(row));
}

int ProtectionThreatListModel::roleOf(QByteArrayView property)
{
    return ThreatRoles::roleOf(property);
}

int ProtectionThreatListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A positive limit caps the rows and 0 shows them all. For example, 30 threats with limit 10
    // gives 10 rows, limit 0 gives 30, and 5 threats with limit 10 gives 5.
    return m_limit > 0 ? std::min(totalCount(), m_limit) : totalCount();
}

QVariant ProtectionThreatListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // rowCount never goes above totalCount, so a row that passed checkIndex is always inside
    // m_threats.
    const ProtectionThreatEntry& threat = m_threats.at(index.row());
    return role == Qt::DisplayRole ? QVariant(threat.name) : ThreatRoles::read(threat, role);
}

QHash<int, QByteArray> ProtectionThreatListModel::roleNames() const
{
    static const QHash<int, QByteArray> names = ThreatRoles::names();
    return names;
}

void ProtectionThreatListModel::setDisplayLimit(int limit)
{
    // The comparison uses the requested value before it is clamped below.
    if (limit == m_limit)
        return;
    beginResetModel();
    // A negative limit is stored as 0, which shows every row. A reset is used because the visible
    // row count can change by many rows at once.
    m_limit = std::max(0, limit);
    endResetModel();
    // One signal serves both the totalCount and displayLimit properties.
    emit threatsChanged();
}

void ProtectionThreatListModel::setThreats(const QList<ProtectionThreatEntry>& threats)
{
    // The whole list is replaced in a reset rather than compared row by row, so views throw away
    // and rebuild all their rows.
    beginResetModel();
    m_threats = threats;
    endResetModel();
    emit threatsChanged();
}

} // namespace velmora
