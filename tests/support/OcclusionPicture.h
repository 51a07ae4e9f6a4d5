#pragma once

// Whether the ambient occlusion shows in a picture of the benchmark scene: the frame the high-end chain
// draws, against the same paused frame with the occlusion switched off (its shadow multiplier at 0).
// The occlusion darkens where surfaces meet (the fountain's base, walls and kerbs on the ground, under
// the trees), never brightens, and leaves open ground as it is. A chain whose occlusion reads targets
// nothing wrote draws the two pictures alike; one that darkens everything darkens the open ground too.

#include "support/LitPicture.h" // lumaOf, missedBound
#include "support/WindowPicture.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace testsupport
{

struct OcclusionFigures
{
    double darkenedShare = 0;   // pixels 2 or more levels of luma darker with the occlusion
    double brightenedShare = 0; // pixels 2 or more levels of luma brighter with it
    // The mean difference of luma, in levels, over open ground in front of the camera at the frames held
    // to it (2100, 4000): the picture's lowest quarter, from 1/8 to 3/8 of its width.
    double openGroundDifference = 0;
};

// NaN figures, which fail every bound, unless both are drawn pictures of one size.
inline OcclusionFigures occlusionFigures(const Screenshot& withoutOcclusion, const Screenshot& withOcclusion)
{
    OcclusionFigures figures;
    if (!comparable(withoutOcclusion, withOcclusion))
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    const unsigned width = withOcclusion.width, height = withOcclusion.height;
    size_t darkened = 0, brightened = 0, ground = 0;
    double groundDifference = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            const int change = lumaOf(withOcclusion.at(x, y)) - lumaOf(withoutOcclusion.at(x, y));
            darkened += change <= -2 ? 1 : 0;
            brightened += change >= 2 ? 1 : 0;
            if (4 * y >= 3 * height && 8 * x >= width && 8 * x < 3 * width)
                ++ground, groundDifference += std::abs(change);
        }
    const double count = double(width) * double(height);
    figures.darkenedShare = double(darkened) / count;
    figures.brightenedShare = double(brightened) / count;
    figures.openGroundDifference = groundDifference / double(ground);
    return figures;
}

// The bounds, with the figures measured at 400 x 225 on the Vulkan runner (lavapipe) and the OpenGL
// runner (llvmpipe), which agree to 0.0001: darkened 0.059 at frame 2100 (the fountain's base, the kerbs
// and the trees) and 0.012 at 4000 (behind the frosted glass, which blurs it), the mobile package 0.043 at
// 2100; brightened 0.0002 to 0.0003 (edges the antialiasing blends in one picture and not in the other);
// open ground 0.03 to 0.10. The bounds leave a margin of three and more; a picture without the occlusion
// darkens nothing, and one that darkens everything by a level changes the open ground by 1.
struct OcclusionBounds
{
    double minDarkenedShare = 0.015;
    double maxBrightenedShare = 0.002;
    double maxOpenGroundDifference = 0.5;
};

// What the pair fails, one line a bound missed; empty when the occlusion shows as it should.
inline std::string occlusionFaults(const OcclusionFigures& figures, const OcclusionBounds& bounds = {})
{
    return missedBound(figures.darkenedShare >= bounds.minDarkenedShare,
                       "too little darkened by the occlusion", figures.darkenedShare,
                       bounds.minDarkenedShare) +
           missedBound(figures.brightenedShare <= bounds.maxBrightenedShare, "brightened by the occlusion",
                       figures.brightenedShare, bounds.maxBrightenedShare) +
           missedBound(figures.openGroundDifference <= bounds.maxOpenGroundDifference, "open ground changed",
                       figures.openGroundDifference, bounds.maxOpenGroundDifference);
}

} // namespace testsupport
