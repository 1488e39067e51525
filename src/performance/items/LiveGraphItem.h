#pragma once

// A line graph of the last samples, newest at the right edge: one or two series, the first with
// a tinted area beneath, horizontal guides at quarters of the scale. Unknown values (NaN) leave
// gaps. The scale is `maxValue`, or the largest value shown when that is 0.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class LiveGraphItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QList<qreal> secondValues READ secondValues WRITE setSecondValues NOTIFY changed)
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY changed)
    Q_PROPERTY(qreal maxValue READ maxValue WRITE setMaxValue NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY changed)
    Q_PROPERTY(qreal scale READ effectiveMax NOTIFY changed)
public:
    explicit LiveGraphItem(QQuickItem* parent = nullptr);

    QList<qreal> values() const { return m_values; }
    void setValues(const QList<qreal>& v);
    QList<qreal> secondValues() const { return m_second; }
    void setSecondValues(const QList<qreal>& v);
    int capacity() const { return m_capacity; }
    void setCapacity(int c);
    qreal maxValue() const { return m_max; }
    void setMaxValue(qreal m);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    QColor secondColor() const { return m_secondColor; }
    void setSecondColor(const QColor& c);
    // The value at the top edge.
    qreal effectiveMax() const;

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void touch();
    QList<qreal> m_values;
    QList<qreal> m_second;
    int m_capacity = 300;
    qreal m_max = 100;
    QColor m_color = QColor(0x0a, 0x84, 0xff);
    QColor m_secondColor = QColor(0xff, 0x9f, 0x0a);
};

} // namespace velmora
