#pragma once

// Squarified treemap layout: rectangles whose areas follow the weights and whose sides stay as
// close to square as the row-by-row method allows. Pure; the size map draws what it returns.

#include <QRectF>
#include <cstdint>
#include <vector>

namespace velmora {

// One rectangle per weight, in the order of `weights`, tiling `bounds` in proportion to them.
// Zero or negative weights get an empty rectangle at the bounds' origin; when no weight is
// positive every rectangle is empty.
std::vector<QRectF> squarifiedLayout(const std::vector<std::int64_t>& weights, const QRectF& bounds);

// Index of the rectangle containing `point` (edges belong to the rectangle on their right/below),
// or -1. Linear; fine for a hover at ten thousand rectangles.
int rectangleAt(const std::vector<QRectF>& rects, const QPointF& point);

} // namespace velmora
