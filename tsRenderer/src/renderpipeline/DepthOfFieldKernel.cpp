/*
 * Builds the depth-of-field sample kernels by walking a regular grid over [-1, 1]², mapping each
 * point onto a disk or polygon with squareToDisk, and scaling it to half-size texture coordinates.
 * Points are packed two per four-float record.
 */
#include "renderpipeline/DepthOfFieldKernel.h"

#include <cmath>

namespace
{

constexpr float kQuarterPi = 0.7853981f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The grid from -1 to 1 in steps of `step` on both axes (x outer, y inner), mapped and scaled; point
// k fills half of record k / 2.
std::vector<KernelRecord> gridKernel(float step, uint32_t corners, float scaleX, float scaleY)
{
    std::vector<KernelRecord> records;
    uint32_t k = 0;
    // With step 2/7 each axis takes 8 values and the grid gives 32 records; with 2/3 it takes 4
    // and gives 8. k runs across the whole grid, so an even total fills every record.
    for (float x = -1.0f; x <= 1.0f; x += step)
        for (float y = -1.0f; y <= 1.0f; y += step, ++k)
        {
            const DiskPoint p = squareToDisk(x, y, corners, 1.0f);
            if (k % 2 == 0)
                records.push_back(KernelRecord{p.x * scaleX, p.y * scaleY, 0.0f, 0.0f});
            else
            {
                records.back()[2] = p.x * scaleX;
                records.back()[3] = p.y * scaleY;
            }
        }
    return records;
}

} // namespace

DiskPoint squareToDisk(float x, float y, uint32_t corners, float shaping)
{
    float r = 0.0f;
    float phi = 0.0f;
    // The branch chooses the square's side the point lies on: r is that side's coordinate
    // magnitude and phi the matching angle. For example, (1, 0.5) gives r = 1 and phi = 0.5·π/4 ≈
    // 0.393.
    if (x > -y)
    {
        if (x > y)
        {
            r = x;
            phi = (y / x) * kQuarterPi;
        }
        else
        {
            r = y;
            phi = (2.0f - x / y) * kQuarterPi;
        }
    }
    else if (y > x)
    {
        r = -x;
        phi = (4.0f + y / x) * kQuarterPi;
    }
    else if (y != 0.0f)
    {
        r = -y;
        phi = (6.0f - x / y) * kQuarterPi;
    }
    else
    {
        // Only the origin reaches this branch, where it maps to (0, 0) without dividing by zero.
        r = -y;
        phi = 0.0f;
    }
    if (corners > 0)
    {
        const float n = static_cast<float>(corners);
        // sector is the multiple of 2π/n nearest phi. The factor cos(π/n)/cos(phi − sector) is cos
        // 30° ≈ 0.866 there for n = 6 and 1 at the sector's edge.
        const float sector = std::floor((n * phi + kPi) / kTwoPi) * kTwoPi / n;
        r *= std::pow(std::cos(kPi / n) / std::cos(phi - sector), shaping);
        phi += shaping;
    }
    return {r * std::cos(phi), r * std::sin(phi)};
}

std::vector<KernelRecord> depthOfFieldGatherKernel(uint32_t corners, uint32_t halfWidth, uint32_t halfHeight)
{
    // Scales by one half-size pixel, for example 1/960 for a half width of 960.
    return gridKernel(0.2857143f, corners, 1.0f / static_cast<float>(halfWidth),
                      1.0f / static_cast<float>(halfHeight));
}

std::vector<KernelRecord> depthOfFieldFloodFillKernel(uint32_t corners, uint32_t halfWidth,
                                                      uint32_t halfHeight)
{
    // This works out to 2/halfWidth, two half-size pixels, for example about 0.00208 at a half
    // width of 960.
    return gridKernel(0.6666667f, corners, static_cast<float>(4.0 / halfWidth * 0.5),
                      static_cast<float>(4.0 / halfHeight * 0.5));
}
