#pragma once

// The scan result as a list the screen scrolls: one row per item, its roles the item record's
// properties. Toggling a selection changes one row (or all rows' selection role), never resets
// the list.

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
    // One role per property of CleanableItem, named as the property ("isSelected"), so a row
    // reads exactly what the record says.
    static int roleOf(QByteArrayView property);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<CleanableItem>& items() const { return m_items; }
    void setItems(std::vector<CleanableItem> items);
    // Row of the item with this id, or -1.
    int rowOf(const QUuid& id) const;
    // Row of the first item of this category ("User Cache"), or -1.
    Q_INVOKABLE int firstRowIn(const QString& category) const;
    void setSelected(int row, bool selected);
    void setAllSelected(bool selected);
    void removeRow(int row);

signals:
    void countChanged();

private:
    std::vector<CleanableItem> m_items;
};

} // namespace velmora
