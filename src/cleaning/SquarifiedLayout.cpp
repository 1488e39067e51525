/*
 * Lays out a treemap. Positive weights are sorted largest first and scaled to areas that add up to
 * the area of the bounds. They are then packed row by row into the free rectangle. A row grows
 * while adding the next area does not worsen its worst aspect ratio. Each finished row is laid
 * along the shorter side of the free rectangle and cut off it. rectangleAt maps a point back to
 * the index of the rectangle under it.
 */
#include "cleaning/SquarifiedLayout.h"

#include <algorithm>
#include <numeric>

namespace velmora {

namespace {

// The worst aspect ratio of a row of areas laid along a side of length `side`.
double worstRatio(double sum, double smallest, double largest, double side)
{
    // Degenerate rows score as hopelessly bad, so the row-growing loop never prefers them.
    if (sum <= 0 || smallest <= 0 || side <= 0)
        return 1e300;
    const double s2 = side * side;
    const double sum2 = sum * sum;
    // With row thickness sum/side, an item of area a is a*side/sum long, and its ratio is the
    // larger of a*side²/sum² and the inverse. The extremes come from the largest and smallest
    // items: side 10, areas 50 and 50 give max(0.5, 2) = 2, a 10×5 cell.
    return std::max(s2 * largest / sum2, sum2 / (s2 * smallest));
}

} // namespace

std::vector<QRectF> squarifiedLayout(const std::vector<std::int64_t>& weights, const QRectF& bounds)
{
    // Every rectangle starts empty at the origin, so skipped zero or negative weights keep that
    // value.
    std::vector<QRectF> out(weights.size(), QRectF(bounds.topLeft(), QSizeF(0, 0)));
    std::vector<std::size_t> order;
    long double total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > 0) {
            order.push_back(i);
            total += static_cast<long double>(weights[i]);
        }
    }
    // Nothing to tile: every rectangle stays empty at the origin.
    if (order.empty() || bounds.width() <= 0 || bounds.height() <= 0)
        return out;
    // Largest first gives the squarest rows; ties keep input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });

    // Pixels of area per weight unit. For bounds 100×50 (5000) and total 1000, the scale is 5, so
    // a weight of 200 gets 1000 px².
    const double scale = static_cast<double>(static_cast<long double>(bounds.width() * bounds.height()) / total);
    std::vector<double> area(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        area[k] = static_cast<double>(weights[order[k]]) * scale;

    QRectF free = bounds;
    std::size_t start = 0;
    while (start < order.size()) {
        const bool horizontal = free.width() >= free.height(); // lay the row along the shorter side
        const double side = horizontal ? free.height() : free.width();
        std::size_t end = start + 1;
        double sum = area[start];
        double smallest = area[start], largest = area[start];
        while (end < order.size()) {
            const double a = area[end];
            // Areas 60 then 30 on side 10: alone 60 scores 1.67, and with 30 added it scores 2.7,
            // so 60 forms a row by itself.
            const double next = worstRatio(sum + a, std::min(smallest, a), std::max(largest, a), side);
            if (next > worstRatio(sum, smallest, largest, side))
                break;
            sum += a;
            smallest = std::min(smallest, a);
            largest = std::max(largest, a);
            ++end;
        }
        // The last row takes whatever is left, so rounding never leaves a gap at the far edge.
        const bool last = end == order.size();
        // Row thickness is its area divided by its length: area sum 60 on side 10 gives a strip 6
        // thick.
        const double thickness = last ? (horizontal ? free.width() : free.height()) : (side > 0 ? sum / side : 0);
        double offset = 0;
        for (std::size_t k = start; k < end; ++k) {
            // The last cell of a row takes the remaining length, so rounding never leaves a gap at
            // the row's end.
            const double length = (k + 1 == end) ? side - offset : (sum > 0 ? area[k] / sum * side : 0);
            if (horizontal)
                out[order[k]] = QRectF(free.left(), free.top() + offset, thickness, length);
            else
                out[order[k]] = QRectF(free.left() + offset, free.top(), length, thickness);
            offset += length;
        }
        // The row is cut off the free rectangle, clamped so the free rectangle never extends past
        // its far edge.
        if (horizontal)
            free.setLeft(std::min(free.right(), free.left() + thickness));
        else
            free.setTop(std::min(free.bottom(), free.top() + thickness));
        start = end;
    }
    return out;
}

int rectangleAt(const std::vector<QRectF>& rects, const QPointF& point)
{
    // The first rectangle in vector order wins. Empty rectangles are skipped, and right and bottom
    // edges are excluded.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        if (r.width() > 0 && r.height() > 0 && point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
            && point.y() < r.bottom())
            return int(i);
    }
    return -1;
}

} // namespace velmora
