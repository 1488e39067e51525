#pragma once

// The scan result as a list the screen scrolls: one row per item, with named roles. Toggling a
// selection changes one row (or all rows' selection role), never resets the list.

#include "cleaning/CleaningTypes.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class CleaningItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("read from CleaningViewModel.cleanableItems")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        SizeRole,
        SizeTextRole,
        CategoryRole,
        CategoryIconRole,
        IsSelectedRole,
        IsDuplicateRole,
        DuplicateGroupRole,
        IsKeptCopyRole,
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<CleanableItem>& items() const { return m_items; }
    void setItems(std::vector<CleanableItem> items);
    // Row of the item with this id, or -1.
    int rowOf(const QUuid& id) const;
    void setSelected(int row, bool selected);
    void setAllSelected(bool selected);
    void removeRow(int row);

signals:
    void countChanged();

private:
    std::vector<CleanableItem> m_items;
};

} // namespace velmora
