#include "scene/ClipSpaceCorrection.h"

#include <gtest/gtest.h>

// The OpenGL back end renders in the Vulkan back end's clip space: x kept, y turned over, depth
// 0.5 z + 0.5 w; where the points land on a device is the device test's business.
TEST(ClipSpaceCorrection, TurnsYOverAndMapsDepthToZeroOne)
{
    const Vec4 corrected = math::transform(ts::clipSpaceCorrection(), {0.25f, 0.5f, -0.5f, 2.0f});
    EXPECT_FLOAT_EQ(corrected.x, 0.25f);
    EXPECT_FLOAT_EQ(corrected.y, -0.5f);
    EXPECT_FLOAT_EQ(corrected.z, 0.75f);
    EXPECT_FLOAT_EQ(corrected.w, 2.0f);
    EXPECT_EQ(&ts::clipSpaceCorrection(), &ts::clipSpaceCorrection());
}
