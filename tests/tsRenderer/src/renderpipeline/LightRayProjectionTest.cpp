#include "renderpipeline/LightRayProjection.h"

#include "scene/FrameConstants.h"
#include "scene/SceneMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace
{

// A camera at (0, 0, 5) looking along -z with a 90-degree square view, depth -1..1, far plane 100.
FrameConstants camera()
{
    FrameConstants view;
    view.view[14] = -5.0f;
    view.projection = math::perspective(std::numbers::pi_v<float> / 2, 1.0f, 0.1f, 100.0f);
    view.clipProjection = view.projection;
    view.farPlane = 100.0f;
    return view;
}

// A lamp's position is given negated, like a sun's direction of travel: the lamp 10 ahead of the
// camera at (0, 0, 5) stands at (0, 0, -5) and is given as (0, 0, 5).
TEST(LightRayProjection, PlacesTheLightOnScreenAndScalesTheRaysByHowFarAheadItLies)
{
    const float s = std::sqrt(0.5f);
    const float nearDepthOf10 = (100.0f + 0.1f) / 99.9f - 2.0f * 100.0f * 0.1f / 99.9f / 10.0f;
    struct Case
    {
        const char* what;
        float posDir[3];
        bool isDirection;
        float u, v, intensity, depth;
    } cases[] = {
        {"sun straight ahead", {0, 0, 1}, true, 0.5f, 0.5f, 0.4f, 1.0f},
        {"sun 45 degrees to the left", {s, 0, s}, true, 0.0f, 0.5f, 0.4f * s, 1.0f},
        {"sun 45 degrees up", {0, -s, s}, true, 0.5f, 1.0f, 0.4f * s, 1.0f},
        {"sun behind the camera", {0, 0, -1}, true, 0.5f, 0.5f, 0.0f, 1.0f},
        {"lamp 10 ahead", {0, 0, 5}, false, 0.5f, 0.5f, 0.4f, nearDepthOf10},
        {"lamp 10 ahead, 10 to the right", {-10, 0, 5}, false, 1.0f, 0.5f, 0.4f * s, nearDepthOf10},
        {"lamp behind the camera", {0, 0, -15}, false, 0.5f, 0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const LightRayProjection p = projectLightForRays(camera(), c.posDir, c.isDirection, 0.4f);
        EXPECT_NEAR(p.intensity, c.intensity, 1e-6f) << c.what;
        if (c.intensity <= 0.0f)
            continue; // no rays: where the light lands does not matter
        EXPECT_NEAR(p.screenPosition[0], c.u, 1e-5f) << c.what;
        EXPECT_NEAR(p.screenPosition[1], c.v, 1e-5f) << c.what;
        EXPECT_NEAR(p.depth, c.depth, 1e-5f) << c.what;
        EXPECT_LE(p.depth, 1.0f) << c.what;
    }
}

TEST(LightRayProjection, NoRaysWithoutExposureOrWithoutADirection)
{
    const float ahead[3] = {0, 0, 1};
    EXPECT_EQ(projectLightForRays(camera(), ahead, true, 0.0f).intensity, 0.0f);
    const float none[3] = {0, 0, 0};
    EXPECT_FALSE(projectLightForRays(camera(), none, true, 0.4f).intensity > 0.0f);
}

} // namespace
