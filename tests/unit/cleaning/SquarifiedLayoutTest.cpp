/*
 * Checks squarifiedLayout, which turns one weight per item into one rectangle per item inside a
 * bounding rectangle, and rectangleAt, which maps a point back to the index of the rectangle under
 * it. expectTiling is the shared check: each positive weight gets area in proportion to its share
 * of the positive total, stays inside the bounds, overlaps no other rectangle, and together they
 * fill the bounds. The cases cover the classic input, order kept for unsorted input, zero and
 * negative weights, empty bounds, and hundreds of weights up to nearly the int64 maximum.
 */
#include "cleaning/SquarifiedLayout.h"

#include <gtest/gtest.h>
#include <random>

using namespace velmora;

namespace {

double area(const QRectF& r) { return r.width() * r.height(); }

// Every positive weight gets its share of the area, rectangles stay inside and do not overlap,
// and together they cover the bounds.
void expectTiling(const std::vector<std::int64_t>& weights, const QRectF& bounds, const std::vector<QRectF>& rects)
{
    ASSERT_EQ(rects.size(), weights.size());
    // Only positive weights count toward the total, summed in long double so 400 powers of two
    // plus a weight near 9e18 add up without losing the small ones.
    long double total = 0;
    for (auto w : weights)
        total += w > 0 ? w : 0;
    double covered = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        if (weights[i] <= 0) {
            EXPECT_EQ(area(r), 0.0) << i;
            continue;
        }
        // The division runs in long double before narrowing. For the 6 x 4 case the total is 24
        // and the area is 24, so weight 6 expects area 6.
        const double expected = double(weights[i] / total) * area(bounds);
        // The tolerance is relative, plus a small absolute floor so tiny expected areas do not
        // need an exact match.
        EXPECT_NEAR(area(r), expected, expected * 1e-6 + 1e-6) << "rectangle " << i;
        EXPECT_GE(r.left(), bounds.left() - 1e-6);
        EXPECT_GE(r.top(), bounds.top() - 1e-6);
        EXPECT_LE(r.right(), bounds.right() + 1e-6);
        EXPECT_LE(r.bottom(), bounds.bottom() + 1e-6);
        covered += area(r);
    }
    // Full coverage only holds when at least one weight is positive; each caller passes such a
    // set.
    EXPECT_NEAR(covered, area(bounds), area(bounds) * 1e-6);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const QRectF overlap = rects[i].intersected(rects[j]);
            // Rectangles that share an edge intersect with zero area, so only real overlap crosses
            // the 1e-6 threshold.
            EXPECT_LT(area(overlap), 1e-6) << i << " overlaps " << j;
        }
    }
}

TEST(SquarifiedLayout, ClassicExampleTilesInProportionWithSquareishRectangles)
{
    // The textbook input: 6, 6, 4, 3, 2, 2, 1 on a 6 x 4 rectangle.
    const std::vector<std::int64_t> w{6, 6, 4, 3, 2, 2, 1};
    const QRectF bounds(0, 0, 6, 4);
    const auto rects = squarifiedLayout(w, bounds);
    expectTiling(w, bounds, rects);
    // The first two share the left column as 3 x 2 rectangles.
    EXPECT_NEAR(rects[0].width(), 3.0, 1e-9);
    EXPECT_NEAR(rects[0].height(), 2.0, 1e-9);
    EXPECT_NEAR(rects[1].top(), 2.0, 1e-9);
    double worst = 0;
    for (const QRectF& r : rects)
        worst = std::max(worst, std::max(r.width() / r.height(), r.height() / r.width()));
    EXPECT_LT(worst, 3.0); // slicing the same input into strips gives ratios above 20
}

TEST(SquarifiedLayout, UnsortedInputKeepsItsOrderInTheResult)
{
    // The largest weight sits in the middle, so the results must follow input positions, not size
    // order.
    const std::vector<std::int64_t> w{1, 10, 3};
    const auto rects = squarifiedLayout(w, QRectF(10, 20, 100, 50));
    expectTiling(w, QRectF(10, 20, 100, 50), rects);
    EXPECT_GT(area(rects[1]), area(rects[2]));
    EXPECT_GT(area(rects[2]), area(rects[0]));
}

TEST(SquarifiedLayout, ZeroAndNegativeWeightsAndEmptyBoundsGiveEmptyRectangles)
{
    // 0 and -3 get empty rectangles, and the two 5s split the 1600 area as 800 each.
    const auto mixed = squarifiedLayout({0, 5, -3, 5}, QRectF(0, 0, 40, 40));
    expectTiling({0, 5, -3, 5}, QRectF(0, 0, 40, 40), mixed);
    for (const auto& r : squarifiedLayout({0, 0}, QRectF(0, 0, 40, 40)))
        EXPECT_EQ(area(r), 0.0);
    // Zero-width bounds leave no area, so even positive weights get empty rectangles.
    for (const auto& r : squarifiedLayout({3, 4}, QRectF(0, 0, 0, 40)))
        EXPECT_EQ(area(r), 0.0);
    EXPECT_TRUE(squarifiedLayout({}, QRectF(0, 0, 10, 10)).empty());
}

TEST(SquarifiedLayout, ManyItemsOfWildlyDifferentSizesStillTileTheMap)
{
    std::mt19937_64 rng(7);
    std::vector<std::int64_t> w;
    for (int i = 0; i < 400; ++i)
        w.push_back(std::int64_t(1) << (rng() % 36)); // 1 byte to 32 GB
    w.push_back(std::int64_t(9'000'000'000'000'000'000)); // near the top of the range: no overflow
    const QRectF bounds(0, 0, 900, 500);
    const auto rects = squarifiedLayout(w, bounds);
    ASSERT_EQ(rects.size(), w.size());
    double covered = 0;
    for (const auto& r : rects) {
        EXPECT_GE(r.width(), 0.0);
        EXPECT_GE(r.height(), 0.0);
        covered += area(r);
    }
    EXPECT_NEAR(covered, area(bounds), 1e-3 * area(bounds));
    // The other 400 weights add up to at most 400 * 2^35, about 1.4e13, against 9e18, so the last
    // item takes all but a tiny sliver.
    EXPECT_GT(area(rects.back()), 0.99 * area(bounds));
}

TEST(SquarifiedLayout, HitTestFindsTheRectangleUnderAPoint)
{
    const std::vector<std::int64_t> w{6, 6, 4, 3, 2, 2, 1};
    const auto rects = squarifiedLayout(w, QRectF(0, 0, 6, 4));
    for (std::size_t i = 0; i < rects.size(); ++i)
        EXPECT_EQ(rectangleAt(rects, rects[i].center()), int(i));
    // A point outside the bounds gives -1.
    EXPECT_EQ(rectangleAt(rects, QPointF(-1, 1)), -1);
    EXPECT_EQ(rectangleAt(rects, QPointF(6, 4)), -1); // the far edges are outside
    // The top-left corner counts as inside rectangle 0, while the far corner (6, 4) does not.
    EXPECT_EQ(rectangleAt(rects, QPointF(0, 0)), 0);
}

} // namespace
