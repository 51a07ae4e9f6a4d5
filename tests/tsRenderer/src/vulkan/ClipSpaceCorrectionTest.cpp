#include "scene/ClipSpaceCorrection.h"

#include "scene/SceneMath.h"

#include <gtest/gtest.h>

// The camera projection maps depth to -1..1; with the correction the near plane reaches 0 and the
// far plane 1, and up turns into down.
TEST(ClipSpaceCorrection, MapsDepthToZeroOneAndFlipsY)
{
    const float nearPlane = 0.5f, farPlane = 200.0f;
    const Mat4 clip =
        math::multiply(ts::clipSpaceCorrection(), math::perspective(1.0f, 1.5f, nearPlane, farPlane));
    const Vec4 nearPoint = math::transform(clip, {0, 0, -nearPlane, 1});
    const Vec4 farPoint = math::transform(clip, {0, 0, -farPlane, 1});
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
    const Vec4 above = math::transform(clip, {0, 1, -10, 1});
    EXPECT_LT(above.y, 0.0f);
    EXPECT_EQ(&ts::clipSpaceCorrection(), &ts::clipSpaceCorrection());
}
