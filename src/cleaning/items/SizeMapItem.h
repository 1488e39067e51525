#pragma once

// The size map of a scan result: one rectangle per item, its area the item's bytes (squarified),
// its colour the item's category, dimmed when the item is not selected, labelled when there is
// room. Reads any list model with the cleaning item roles; repaints only when the model or the
// size changes. Hover, click and right-click are reported by item id.

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmora {

class SizeMapItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY hoveredChanged)
    // {itemId, name, path, sizeText, category, x, y, width, height} of the hovered item, or empty.
    Q_PROPERTY(QVariantMap hovered READ hovered NOTIFY hoveredChanged)
public:
    explicit SizeMapItem(QQuickItem* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    int count() const { return int(m_entries.size()); }
    int hoveredIndex() const { return m_hovered; }
    QVariantMap hovered() const { return describe(m_hovered); }

    // The item under a point of this item (same map as `hovered`), or an empty map.
    Q_INVOKABLE QVariantMap itemAt(qreal x, qreal y) const;
    // The rectangle of a model row, or an empty map.
    Q_INVOKABLE QVariantMap itemOfRow(int row) const { return describe(row); }

    void paint(QPainter* painter) override;

    // A category's fill colour; unknown categories are grey.
    static QColor categoryColor(const QString& category);

signals:
    void modelChanged();
    void layoutChanged();
    void hoveredChanged();
    void itemClicked(const QString& itemId);
    void contextMenuRequested(const QString& itemId, qreal x, qreal y);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Entry {
        QString id;
        QString name;
        QString path;
        QString sizeText;
        QString category;
        qint64 size = 0;
        bool selected = true;
    };
    void reload();
    void relayout();
    void refreshSelection();
    void setHovered(int index);
    QVariantMap describe(int index) const;
    int roleOf(const char* name) const;

    QPointer<QAbstractItemModel> m_model;
    std::vector<Entry> m_entries;
    std::vector<QRectF> m_rects;
    int m_hovered = -1;
    int m_pressed = -1;
};

} // namespace velmora
