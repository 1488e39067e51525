#include "cleaning/CleaningItemListModel.h"

#include "cleaning/FileSizeFormat.h"

namespace velmora {

int CleaningItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant CleaningItemListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanableItem& item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return item.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case NameRole:
        return item.displayName();
    case PathRole:
        return item.displayPath();
    case SizeRole:
        return QVariant::fromValue<qint64>(item.size);
    case SizeTextRole:
        return formatFileSize(item.size);
    case CategoryRole:
        return rawValue(item.category);
    case CategoryIconRole:
        return categoryIcon(item.category);
    case IsSelectedRole:
        return item.isSelected;
    case IsDuplicateRole:
        return item.isDuplicate;
    case DuplicateGroupRole:
        return item.duplicateGroup.value_or(QString());
    case IsKeptCopyRole:
        return item.isKeptCopy;
    default:
        return {};
    }
}

QHash<int, QByteArray> CleaningItemListModel::roleNames() const
{
    return {
        {IdRole, "itemId"},
        {NameRole, "name"},
        {PathRole, "path"},
        {SizeRole, "size"},
        {SizeTextRole, "sizeText"},
        {CategoryRole, "category"},
        {CategoryIconRole, "categoryIcon"},
        {IsSelectedRole, "isSelected"},
        {IsDuplicateRole, "isDuplicate"},
        {DuplicateGroupRole, "duplicateGroup"},
        {IsKeptCopyRole, "isKeptCopy"},
    };
}

void CleaningItemListModel::setItems(std::vector<CleanableItem> items)
{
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

void CleaningItemListModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    auto& item = m_items[static_cast<std::size_t>(row)];
    if (item.isSelected == selected)
        return;
    item.isSelected = selected;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {IsSelectedRole});
}

void CleaningItemListModel::setAllSelected(bool selected)
{
    if (m_items.empty())
        return;
    for (auto& item : m_items)
        item.isSelected = selected;
    emit dataChanged(index(0), index(rowCount() - 1), {IsSelectedRole});
}

void CleaningItemListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
    emit countChanged();
}

} // namespace velmora
