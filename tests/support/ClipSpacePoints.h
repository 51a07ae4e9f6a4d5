#pragma once

// Points in the camera projection's clip space (y up, depth -1..1 from the near to the far plane)
// and where each back end must draw them in a 64 x 64 image once it has applied its
// ts::clipSpaceCorrection: the column, the row counted from the first row in memory (the picture's
// top row) and the depth. Both back ends' device tests draw these points, so a frame is the same
// whichever back end renders it.

#include "scene/SceneMath.h"

#include <vector>

namespace testsupport
{

struct ClipSpacePoint
{
    Vec4 position;
    bool drawn; // false: in front of the near plane, clipped
    int column;
    int row;
    float depth;
};

constexpr int clipSpaceImageSize = 64;

inline std::vector<ClipSpacePoint> clipSpacePoints()
{
    return {
        // Up and to the left: near the top-left corner of the picture, a quarter of the way in depth.
        {{-0.734375f, 0.734375f, -0.5f, 1.0f}, true, 8, 8, 0.25f},
        // Right of centre and a little above it, three quarters of the way in depth.
        {{0.265625f, 0.359375f, 0.5f, 1.0f}, true, 40, 20, 0.75f},
        // w = 2, low and to the right, half way in depth.
        {{1.15625f, -1.78125f, 0.0f, 2.0f}, true, 50, 60, 0.5f},
        // Closer than the near plane: clipped, though its depth would still fall inside -1..1 after the
        // correction.
        {{0.015625f, 0.015625f, -2.0f, 1.0f}, false, 32, 31, 0.0f},
    };
}

} // namespace testsupport
