#pragma once

// List models of the Protection screens: the check items in first-scan order, and the findings of
// one check kind. Each row is its record: one role per property, named as the property.

#include "protection/ProtectionTypes.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ProtectionCheckListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // The role of a property of ProtectionCheckItem ("statusLabel"), or -1.
    static int roleOf(QByteArrayView property);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_items.size()); }

    const QList<ProtectionCheckItem>& items() const { return m_items; }
    int rowOf(ProtectionType type) const;  // -1 when the kind has no item
    void append(const ProtectionCheckItem& item);
    void replace(int row, const ProtectionCheckItem& item);

signals:
    void countChanged();

private:
    QList<ProtectionCheckItem> m_items;
};

class ProtectionThreatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the view model")
    Q_PROPERTY(int totalCount READ totalCount NOTIFY threatsChanged)
    Q_PROPERTY(int displayLimit READ displayLimit WRITE setDisplayLimit NOTIFY threatsChanged)
public:
    // The role of a property of ProtectionThreatEntry ("severityColor"), or -1.
    static int roleOf(QByteArrayView property);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int totalCount() const { return static_cast<int>(m_threats.size()); }
    // Rows shown at most; 0 shows all.
    int displayLimit() const { return m_limit; }
    void setDisplayLimit(int limit);
    void setThreats(const QList<ProtectionThreatEntry>& threats);

signals:
    void threatsChanged();

private:
    QList<ProtectionThreatEntry> m_threats;
    int m_limit = 0;
};

} // namespace velmora
