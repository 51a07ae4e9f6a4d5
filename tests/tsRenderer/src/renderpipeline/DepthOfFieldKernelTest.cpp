// The depth of field's kernels: the square-to-disk mapping point by point, the grids' sizes and
// scales, where each point lands in the records, and the bokeh shapes (a circle without corners, a
// polygon turned by one radian with them).

#include "renderpipeline/DepthOfFieldKernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace
{

constexpr double kPi = std::numbers::pi;

// Every offset of the records, unscaled by the given pixel sizes.
std::vector<DiskPoint> pointsOf(const std::vector<KernelRecord>& records, double scaleX, double scaleY)
{
    std::vector<DiskPoint> points;
    for (const KernelRecord& r : records)
    {
        points.push_back({float(r[0] / scaleX), float(r[1] / scaleY)});
        points.push_back({float(r[2] / scaleX), float(r[3] / scaleY)});
    }
    return points;
}

TEST(DepthOfFieldKernel, SquareMapsOntoTheDiskByItsRings)
{
    // (x, y) -> radius max(|x|, |y|) at the angle of its place along the square's ring.
    struct Case
    {
        float x, y;
        double radius, angle;
    } cases[] = {
        {1.0f, 0.0f, 1.0, 0.0},          {1.0f, 1.0f, 1.0, kPi / 4},      {0.0f, 1.0f, 1.0, kPi / 2},
        {-1.0f, 1.0f, 1.0, 3 * kPi / 4}, {-1.0f, 0.0f, 1.0, kPi},         {-1.0f, -1.0f, 1.0, 5 * kPi / 4},
        {0.0f, -1.0f, 1.0, 3 * kPi / 2}, {1.0f, -1.0f, 1.0, 7 * kPi / 4}, {0.5f, 0.25f, 0.5, kPi / 8},
        {0.0f, 0.0f, 0.0, 0.0}, // the centre (the branch where y is 0) stays put
    };
    for (const Case& c : cases)
    {
        const DiskPoint p = squareToDisk(c.x, c.y, 0, 1.0f);
        EXPECT_NEAR(p.x, c.radius * std::cos(c.angle), 1e-6) << c.x << ", " << c.y;
        EXPECT_NEAR(p.y, c.radius * std::sin(c.angle), 1e-6) << c.x << ", " << c.y;
    }
}

TEST(DepthOfFieldKernel, GridsHold32And8RecordsScaledByTheHalfSize)
{
    const std::vector<KernelRecord> gather = depthOfFieldGatherKernel(0, 960, 540);
    const std::vector<KernelRecord> fill = depthOfFieldFloodFillKernel(0, 960, 540);
    ASSERT_EQ(gather.size(), 32u);
    ASSERT_EQ(fill.size(), 8u);
    // Point k of the grid (x outer, y inner) is half k % 2 of record k / 2: the first two points are
    // the corner (-1, -1) and (-1, -1 + step), the last one the corner (1, 1).
    const DiskPoint first = squareToDisk(-1.0f, -1.0f, 0, 1.0f);
    const DiskPoint second = squareToDisk(-1.0f, -1.0f + 0.2857143f, 0, 1.0f);
    const DiskPoint last = squareToDisk(1.0f, 1.0f, 0, 1.0f);
    EXPECT_EQ(gather[0][0], first.x * (1.0f / 960));
    EXPECT_EQ(gather[0][1], first.y * (1.0f / 540));
    EXPECT_EQ(gather[0][2], second.x * (1.0f / 960));
    EXPECT_EQ(gather[0][3], second.y * (1.0f / 540));
    EXPECT_NEAR(gather[31][2], last.x / 960.0, 1e-6);
    EXPECT_NEAR(gather[31][3], last.y / 540.0, 1e-6);
    // The flood fill reaches two half-size pixels.
    EXPECT_EQ(fill[0][0], first.x * static_cast<float>(4.0 / 960 * 0.5));
    EXPECT_NEAR(fill[7][2], 2.0 * last.x / 960.0, 1e-6);
    EXPECT_NEAR(fill[7][3], 2.0 * last.y / 540.0, 1e-6);
}

TEST(DepthOfFieldKernel, NoCornersMakeACircleAndCornersAPolygonTurnedByOneRadian)
{
    for (uint32_t corners : {0u, 5u, 6u})
    {
        const std::vector<DiskPoint> points =
            pointsOf(depthOfFieldGatherKernel(corners, 100, 50), 0.01, 0.02);
        ASSERT_EQ(points.size(), 64u);
        const double inradius = corners ? std::cos(kPi / corners) : 1.0;
        int onOutline = 0;
        for (const DiskPoint& p : points)
        {
            const double length = std::hypot(p.x, p.y);
            EXPECT_LE(length, 1.0 + 1e-5) << corners << " corners";
            if (corners == 0)
            {
                onOutline += std::abs(length - 1.0) < 1e-5;
                continue;
            }
            // Inside every edge of the polygon whose edge middles lie at 1 + 2 pi k / n.
            double reach = 0.0;
            for (uint32_t k = 0; k < corners; ++k)
            {
                const double normal = 1.0 + 2.0 * kPi * k / corners;
                reach = std::max(reach, p.x * std::cos(normal) + p.y * std::sin(normal));
            }
            EXPECT_LE(reach, inradius + 1e-5) << corners << " corners";
            onOutline += std::abs(reach - inradius) < 1e-5;
        }
        // The grid's outer ring (28 of its 64 points) lies on the outline.
        EXPECT_EQ(onOutline, 28) << corners << " corners";
    }
}

} // namespace
