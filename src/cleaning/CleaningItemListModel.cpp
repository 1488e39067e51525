/*
 * Keeps the scan's items in one vector and shows them to QML as rows whose roles come from
 * GadgetRoles over CleanableItem, with DisplayRole giving the display name. Selection edits change
 * the vector in place and emit dataChanged for the selection role only. setItems resets the whole
 * model, and removeRow removes a single row.
 */
#include "cleaning/CleaningItemListModel.h"

#include "core/GadgetRoles.h"

#include <algorithm>

namespace velmora {

int CleaningItemListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children and only the root reports the items.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

namespace {

using ItemRoles = GadgetRoles<CleanableItem>;

int isSelectedRole()
{
    // The role is resolved once on first use, and every selection change after that reuses it.
    static const int role = ItemRoles::roleOf("isSelected");
    return role;
}

} // namespace

int CleaningItemListModel::roleOf(QByteArrayView property)
{
    return ItemRoles::roleOf(property);
}

QVariant CleaningItemListModel::data(const QModelIndex& index, int role) const
{
    // Indexes from another model, invalid indexes and child indexes all get an empty QVariant
    // before the vector is touched.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanableItem& item = m_items[static_cast<std::size_t>(index.row())];
    // DisplayRole is answered with the label or the file name; every other role reads the item
    // property it names.
    return role == Qt::DisplayRole ? QVariant(item.displayName()) : ItemRoles::read(item, role);
}

QHash<int, QByteArray> CleaningItemListModel::roleNames() const
{
    static const QHash<int, QByteArray> names = ItemRoles::names();
    return names;
}

void CleaningItemListModel::setItems(std::vector<CleanableItem> items)
{
    // The sizes are compared before the move, because `items` is moved-from afterwards; a reset
    // with an unchanged row count leaves countChanged silent.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int CleaningItemListModel::rowOf(const QUuid& id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int CleaningItemListModel::firstRowIn(const QString& category) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.categoryText() == category; });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void CleaningItemListModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    auto& item = m_items[static_cast<std::size_t>(row)];
    // Setting the same value again emits nothing.
    if (item.isSelected == selected)
        return;
    item.isSelected = selected;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {isSelectedRole()});
}

void CleaningItemListModel::setAllSelected(bool selected)
{
    if (m_items.empty())
        return;
    for (auto& item : m_items)
        item.isSelected = selected;
    // One signal covers rows 0..count-1; the empty check above keeps index(-1) from being built.
    emit dataChanged(index(0), index(rowCount() - 1), {isSelectedRole()});
}

void CleaningItemListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The views hear of the row before it is erased, as the model contract requires.
    beginRemoveRows({}, row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
    emit countChanged();
}

} // namespace velmora
