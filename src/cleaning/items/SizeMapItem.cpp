/*
 * Paints a treemap of a model's rows inside a Qt Quick item. reload copies each row's roles into
 * entries, relayout turns their sizes into rectangles with squarifiedLayout, and paint fills them
 * by category. Structural model changes rebuild both, resizes redo only the layout, and a
 * selection change only rereads isSelected and repaints. Hover and clicks map the pointer to a row
 * with rectangleAt, so entries and rectangles must share row indices.
 */
#include "cleaning/items/SizeMapItem.h"

#include "cleaning/SquarifiedLayout.h"

#include <QFontMetrics>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {

SizeMapItem::SizeMapItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Hover events must be accepted for hoverMoveEvent to arrive.
    setAcceptHoverEvents(true);
    // The right button is accepted so its release reaches mouseReleaseEvent and can open the
    // context menu.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAntialiasing(false);
    // Dimmed cells are translucent, so the item cannot claim to paint opaquely.
    setOpaquePainting(false);
}

void SizeMapItem::setModel(QAbstractItemModel* model)
{
    if (m_model == model)
        return;
    // Drops every connection from the old model, so it no longer triggers reloads or repaints.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // Changes to rows, their order or the whole model invalidate both entries and rectangles.
        connect(m_model, &QAbstractItemModel::modelReset, this, &SizeMapItem::reload);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &SizeMapItem::reload);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &SizeMapItem::reload);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SizeMapItem::reload);
        // Toggling a check mark changes a row's flag, never its size: repaint without a new layout.
        connect(m_model, &QAbstractItemModel::dataChanged, this, &SizeMapItem::refreshSelection);
    }
    // Runs with a null model too, which clears the entries and rectangles.
    reload();
    emit modelChanged();
}

int SizeMapItem::roleOf(const char* name) const
{
    // Finds a role number by its QML role name; -1 when the model does not have that name.
    const auto roles = m_model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}

void SizeMapItem::reload()
{
    m_entries.clear();
    if (m_model) {
        // Roles are looked up once per reload rather than once per row.
        const int idRole = roleOf("itemId"), nameRole = roleOf("name"), pathRole = roleOf("path"), sizeRole = roleOf("size"),
                  sizeTextRole = roleOf("sizeText"), categoryRole = roleOf("category"), selectedRole = roleOf("isSelected");
        const int rows = m_model->rowCount();
        m_entries.reserve(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = m_model->index(r, 0);
            Entry e;
            e.id = m_model->data(index, idRole).toString();
            e.name = m_model->data(index, nameRole).toString();
            e.path = m_model->data(index, pathRole).toString();
            e.size = m_model->data(index, sizeRole).toLongLong();
            e.sizeText = m_model->data(index, sizeTextRole).toString();
            e.category = m_model->data(index, categoryRole).toString();
            // A model without an isSelected role shows every entry as selected, so nothing is
            // dimmed.
            e.selected = selectedRole < 0 || m_model->data(index, selectedRole).toBool();
            m_entries.push_back(std::move(e));
        }
    }
    // Row indices may now mean other items, so the hover is dropped.
    m_hovered = -1;
    relayout();
    emit hoveredChanged();
}

void SizeMapItem::relayout()
{
    std::vector<std::int64_t> weights;
    weights.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        weights.push_back(e.size);
    // Rectangles are in local coordinates. Until the item has a size, every rectangle is empty.
    m_rects = squarifiedLayout(weights, QRectF(0, 0, width(), height()));
    emit layoutChanged();
    update();
}

void SizeMapItem::refreshSelection()
{
    if (!m_model)
        return;
    const int selectedRole = roleOf("isSelected");
    if (selectedRole < 0)
        return;
    // Capped at both counts, so a model whose row count has drifted from the entries cannot index
    // past them.
    const int rows = std::min<int>(m_model->rowCount(), int(m_entries.size()));
    for (int r = 0; r < rows; ++r)
        m_entries[std::size_t(r)].selected = m_model->data(m_model->index(r, 0), selectedRole).toBool();
    if (m_hovered >= 0)
        emit hoveredChanged(); // the card shows the selection too
    update();
}

void SizeMapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change needs a new layout; moving the item keeps its local rectangles.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

QColor SizeMapItem::categoryColor(const QString& category)
{
    // Built once on first call; categories not listed fall back to grey.
    static const QHash<QString, QColor> colors{
        {QStringLiteral("System Cache"), QColor(0x0a, 0x84, 0xff)}, {QStringLiteral("User Cache"), QColor(0x30, 0xb0, 0xc7)},
        {QStringLiteral("Logs"), QColor(0xff, 0x9f, 0x0a)},         {QStringLiteral("Trash"), QColor(0xff, 0x45, 0x3a)},
        {QStringLiteral("Downloads"), QColor(0xbf, 0x5a, 0xf2)},    {QStringLiteral("Xcode"), QColor(0x5e, 0x5c, 0xe6)},
    };
    return colors.value(category, QColor(0x8e, 0x8e, 0x93));
}

void SizeMapItem::paint(QPainter* painter)
{
    const QFont font(painter->font().family(), 10);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QColor border(0, 0, 0, 160);
    // Bounded by both vectors, in case they differ in length.
    for (std::size_t i = 0; i < m_entries.size() && i < m_rects.size(); ++i) {
        const QRectF& r = m_rects[i];
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const Entry& e = m_entries[i];
        QColor fill = categoryColor(e.category);
        // Unselected items are drawn at 28% opacity.
        if (!e.selected)
            fill.setAlphaF(0.28f);
        painter->fillRect(r, fill);
        // Borders only on cells of at least 3 px. The rectangle is shrunk by one so the pen stays
        // inside the cell.
        if (r.width() >= 3 && r.height() >= 3) {
            painter->setPen(border);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        // Labels only where they can be read.
        if (r.width() >= 60 && r.height() >= 22) {
            painter->setPen(e.selected ? QColor(Qt::white) : QColor(255, 255, 255, 170));
            // 5 px side and 3 px vertical padding. The name is elided in the middle to fit the
            // padded width.
            const QRectF text = r.adjusted(5, 3, -5, -3);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(e.name, Qt::ElideMiddle, int(text.width())));
            // The size line needs a second text row, so it appears only from 38 px of height.
            if (r.height() >= 38)
                painter->drawText(text.adjusted(0, metrics.height(), 0, 0), Qt::AlignLeft | Qt::AlignTop, e.sizeText);
        }
    }
}

QVariantMap SizeMapItem::describe(int index) const
{
    // Out-of-range indices, including the -1 meaning no hover, give an empty map.
    if (index < 0 || std::size_t(index) >= m_entries.size() || std::size_t(index) >= m_rects.size())
        return {};
    const Entry& e = m_entries[std::size_t(index)];
    const QRectF& r = m_rects[std::size_t(index)];
    return {{"row", index},           {"itemId", e.id},     {"name", e.name},       {"path", e.path},
            {"sizeText", e.sizeText}, {"category", e.category}, {"isSelected", e.selected},
            {"x", r.x()},             {"y", r.y()},         {"width", r.width()},   {"height", r.height()}};
}

QVariantMap SizeMapItem::itemAt(qreal x, qreal y) const { return describe(rectangleAt(m_rects, QPointF(x, y))); }

void SizeMapItem::setHovered(int index)
{
    // hoveredChanged fires only when the index actually changes.
    if (index == m_hovered)
        return;
    m_hovered = index;
    emit hoveredChanged();
}

void SizeMapItem::hoverEnterEvent(QHoverEvent* event) { setHovered(rectangleAt(m_rects, event->position())); }

void SizeMapItem::hoverMoveEvent(QHoverEvent* event) { setHovered(rectangleAt(m_rects, event->position())); }

void SizeMapItem::hoverLeaveEvent(QHoverEvent*) { setHovered(-1); }

void SizeMapItem::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted only over a cell, so presses on empty space pass to items below.
    m_pressed = rectangleAt(m_rects, event->position());
    event->setAccepted(m_pressed >= 0);
}

void SizeMapItem::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = rectangleAt(m_rects, event->position());
    const int pressed = m_pressed;
    m_pressed = -1;
    // A click counts only when press and release land on the same cell. m_pressed is reset either
    // way.
    if (index < 0 || index != pressed)
        return;
    const QString id = m_entries[std::size_t(index)].id;
    if (event->button() == Qt::RightButton)
        emit contextMenuRequested(id, event->position().x(), event->position().y());
    else if (event->button() == Qt::LeftButton)
        emit itemClicked(id);
}

} // namespace velmora
