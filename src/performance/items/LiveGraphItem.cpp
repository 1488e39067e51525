/*
 * Setters store a value and call touch, which emits the one shared changed signal and schedules a
 * repaint. paint then draws the guides and frame, takes the scale from effectiveMax and passes
 * each series to drawSeries. drawSeries spaces samples by capacity with the newest at the right,
 * so a short history fills only the right-hand part.
 */
#include "performance/items/LiveGraphItem.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmora {

LiveGraphItem::LiveGraphItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LiveGraphItem::touch()
{
    emit changed();
    update();
}

void LiveGraphItem::setValues(const QList<qreal>& v)
{
    m_values = v;
    touch();
}

void LiveGraphItem::setSecondValues(const QList<qreal>& v)
{
    m_second = v;
    touch();
}

void LiveGraphItem::setCapacity(int c)
{
    // Below 2, drawSeries would divide by capacity − 1, which is zero or less.
    if (c < 2 || c == m_capacity)
        return;
    m_capacity = c;
    touch();
}

void LiveGraphItem::setMaxValue(qreal m)
{
    if (m == m_max)
        return;
    m_max = m;
    touch();
}

void LiveGraphItem::setColor(const QColor& c)
{
    m_color = c;
    touch();
}

void LiveGraphItem::setSecondColor(const QColor& c)
{
    m_secondColor = c;
    touch();
}

qreal LiveGraphItem::effectiveMax() const
{
    if (m_max > 0)
        return m_max;
    qreal top = 0;
    for (const QList<qreal>* series : {&m_values, &m_second}) {
        for (qreal v : *series) {
            if (std::isfinite(v))
                top = std::max(top, v);
        }
    }
    // Reached only when m_max ≤ 0, and adds 15% headroom: a largest value of 80 gives a scale of
    // 92. Empty, all-NaN or non-positive data gives 1.0.
    return top > 0 ? top * 1.15 : 1.0;
}

namespace {
// One polyline per run of known values; the area below the first series when `area` is set.
void drawSeries(QPainter* p, const QList<qreal>& values, int capacity, qreal top, const QRectF& r, const QColor& color, bool area)
{
    const qreal step = r.width() / qreal(capacity - 1);
    // Only the newest capacity values are drawn: 500 values at capacity 300 give n = 300 and skip
    // the first 200.
    const qsizetype n = std::min<qsizetype>(values.size(), capacity);
    const qsizetype first = values.size() - n;
    QPainterPath line;
    QPainterPath fill;
    bool open = false;
    qreal runStartX = 0, lastX = 0;
    auto closeRun = [&] {
        if (!open)
            return;
        fill.lineTo(lastX, r.bottom());
        fill.lineTo(runStartX, r.bottom());
        fill.closeSubpath();
        open = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const qreal v = values[first + i];
        // i = n − 1 lands on r.right(), and each older sample sits one step further left.
        const qreal x = r.right() - qreal(n - 1 - i) * step;
        if (!std::isfinite(v)) {
            closeRun();
            continue;
        }
        // Out-of-range values are pinned to the top or bottom edge rather than drawn outside the
        // frame.
        const qreal y = r.bottom() - std::clamp(v / top, 0.0, 1.0) * r.height();
        if (!open) {
            line.moveTo(x, y);
            fill.moveTo(x, y);
            runStartX = x;
            open = true;
        } else {
            line.lineTo(x, y);
            fill.lineTo(x, y);
        }
        lastX = x;
    }
    closeRun();
    if (area) {
        QColor tint = color;
        tint.setAlphaF(0.18f);
        p->fillPath(fill, tint);
    }
    p->setPen(QPen(color, 1.6));
    p->setBrush(Qt::NoBrush);
    p->drawPath(line);
}
} // namespace

void LiveGraphItem::paint(QPainter* painter)
{
    // The half-pixel inset keeps 1-pixel lines centred on pixels and inside the item.
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    if (r.width() <= 2 || r.height() <= 2)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int q = 1; q < 4; ++q) {
        const qreal y = r.top() + r.height() * q / 4.0;
        painter->drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    painter->drawRect(r);
    const qreal top = effectiveMax();
    drawSeries(painter, m_values, m_capacity, top, r, m_color, true);
    if (!m_second.isEmpty())
        drawSeries(painter, m_second, m_capacity, top, r, m_secondColor, false);
}

} // namespace velmora
