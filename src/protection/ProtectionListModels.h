#pragma once

// List models of the Protection screens: the check items in first-scan order, and the findings of
// one check kind.

#include "protection/ProtectionTypes.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// additionalInfo as a list of {key, value} maps sorted by key, as the check row shows it.
QVariantList sortedFacts(const ProtectionFacts& facts);

class ProtectionCheckListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        ItemIdRole = Qt::UserRole + 1,
        TitleRole,
        IconRole,
        SubtitleRole,
        StatusRole,
        StatusLabelRole,
        StatusIconRole,
        StatusColorRole,
        DetailsRole,
        ThreatCountRole,
        AdditionalInfoRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_items.size()); }

    const QList<ProtectionCheckItem>& items() const { return m_items; }
    // The platform's words for the subtitles.
    void setTexts(const SecurityTexts* texts) { m_texts = texts; }
    int rowOf(ProtectionType type) const;  // -1 when the kind has no item
    void append(const ProtectionCheckItem& item);
    void replace(int row, const ProtectionCheckItem& item);

signals:
    void countChanged();

private:
    QList<ProtectionCheckItem> m_items;
    const SecurityTexts* m_texts = nullptr;
};

class ProtectionThreatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the view model")
    Q_PROPERTY(int totalCount READ totalCount NOTIFY threatsChanged)
    Q_PROPERTY(int displayLimit READ displayLimit WRITE setDisplayLimit NOTIFY threatsChanged)
public:
    enum Roles { ThreatIdRole = Qt::UserRole + 1, NameRole, PathRole, SeverityRole, RecommendationRole, SeverityColorRole };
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
