// The cascade geometry of the directional shadow maps: split fractions, the shadow range, the texel
// snapping and the fitted light-space boxes, checked against values worked out by hand and against
// the property that matters to the picture: every corner of a cascade's part of the view lands
// inside that cascade's shadow map, and inside the box its casters are culled by.

#include "renderpipeline/ShadowCascades.h"

#include "Frustum.h"
#include "scene/ClipSpaceCorrection.h"
#include "scene/SceneMath.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct SplitCase
{
    uint32_t count;
    std::vector<CascadeSplit> expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.count << " cascades"; }

class CascadeSplitTable : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(CascadeSplitTable, BlendsUniformAndExponentialSplits)
{
    const SplitCase& c = GetParam();
    std::vector<CascadeSplit> splits(c.count);
    computeCascadeSplits(c.count, 0.5f, splits.data());
    for (uint32_t i = 0; i < c.count; ++i)
    {
        EXPECT_NEAR(splits[i].begin, c.expected[i].begin, 1e-5f) << i;
        EXPECT_NEAR(splits[i].end, c.expected[i].end, 1e-5f) << i;
        if (i > 0)
        {
            EXPECT_EQ(splits[i].begin, splits[i - 1].end) << "neighbours share their boundary";
        }
    }
    EXPECT_EQ(splits.front().begin, 0.0f);
    EXPECT_NEAR(splits.back().end, 1.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Counts, CascadeSplitTable,
                         ::testing::Values(SplitCase{1, {{0.0f, 1.0f}}},
                                           SplitCase{3, {{0.0f, 0.18506f}, {0.18506f, 0.43709f}, {0.43709f, 1.0f}}},
                                           SplitCase{2, {{0.0f, 0.29545f}, {0.29545f, 1.0f}}}));

struct SnapCase
{
    float min, max, texel;
    float snappedMin, snappedMax;
};

void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.min << " to " << c.max << " by " << c.texel; }

class TexelSnapTable : public ::testing::TestWithParam<SnapCase>
{
};

// The remainder truncates: a negative min moves towards zero and a max on the grid still grows.
TEST_P(TexelSnapTable, MovesBoundsOntoTheGrid)
{
    const SnapCase& c = GetParam();
    float min[3] = {c.min, c.min, 3.3f}, max[3] = {c.max, c.max, 7.7f};
    const float texel[3] = {c.texel, c.texel, 0.0f};
    snapToTexelGrid(min, max, texel);
    EXPECT_FLOAT_EQ(min[0], c.snappedMin);
    EXPECT_FLOAT_EQ(max[0], c.snappedMax);
    EXPECT_FLOAT_EQ(min[1], c.snappedMin);
    EXPECT_FLOAT_EQ(min[2], 3.3f) << "depth is never snapped";
    EXPECT_FLOAT_EQ(max[2], 7.7f);
}

INSTANTIATE_TEST_SUITE_P(Bounds, TexelSnapTable,
                         ::testing::Values(SnapCase{1.3f, 2.6f, 0.5f, 1.0f, 3.0f},
                                           SnapCase{-1.3f, 2.0f, 0.5f, -1.0f, 2.5f},
                                           SnapCase{-2.0f, -0.75f, 0.5f, -2.0f, 0.0f},
                                           SnapCase{0.0f, 4.0f, 1.0f, 0.0f, 5.0f}));

// A camera at the origin of the world looking down -z, the given depth range.
Mat4 projection(float nearPlane, float farPlane)
{
    return math::perspective(1.0f, 16.0f / 9.0f, nearPlane, farPlane);
}

ShadowCascades threeCascades(float maxDistance, bool stabilize)
{
    ShadowCascades cascades;
    CascadeSplit splits[3];
    computeCascadeSplits(3, 0.5f, splits);
    const ShadowCascades::Size sizes[3] = {{4096, 4096}, {2048, 2048}, {2048, 2048}};
    cascades.configure(3, splits, sizes);
    cascades.maxShadowDistance = maxDistance;
    cascades.stabilize = stabilize;
    const float sun[3] = {-0.4f, -0.8f, -0.45f};
    const float length = std::sqrt(0.16f + 0.64f + 0.2025f);
    for (int i = 0; i < 3; ++i)
        cascades.lightDirection[i] = sun[i] / length;
    return cascades;
}

TEST(ShadowCascadesTest, ShadowRangeIsTheCameraDepthCutAtTheMaximumDistance)
{
    ShadowCascades far = threeCascades(200.0f, true);
    far.update(Mat4{}, projection(1.0f, 1001.0f));
    const float expected[3][2] = {{0.0f, 37.01f}, {37.01f, 87.42f}, {87.42f, 200.0f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(far.splitDistances[i].nearDistance, expected[i][0], 0.02f) << i;
        EXPECT_NEAR(far.splitDistances[i].farDistance, expected[i][1], 0.02f) << i;
    }

    ShadowCascades shallow = threeCascades(20.0f, true);
    shallow.update(Mat4{}, projection(1.0f, 16.0f));
    EXPECT_NEAR(shallow.splitDistances[2].farDistance, 15.0f, 1e-3f) << "the camera depth, under the maximum";
}

// The part of the camera's view between two distances from its near plane, in world space.
FrustumCorners viewSlice(const Mat4& view, const Mat4& proj, float from, float to)
{
    FrustumCorners corners = FrustumCorners::fromClipSpace(proj);
    corners.setFarDistance(to);
    corners.setNearDistance(to - from);
    corners.transform(math::inverse(view));
    return corners;
}

// Every corner of cascade i's slice of the view lies in its clip space (x, y in -1..1, depth 0..1)
// and in its shadow map's texture space; with stabilising the box's x and y bounds sit on the
// cascade's texel grid.
TEST(ShadowCascadesTest, EveryCornerOfACascadesSliceIsInsideItsShadowMap)
{
    for (bool stabilize : {true, false})
    {
        ShadowCascades cascades = threeCascades(60.0f, stabilize);
        Mat4 view; // the camera at (3, 2, 10), turned a little about y
        const Quaternion turn{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
        Mat4 world = math::matrixFromQuat(turn);
        world.m[12] = 3.0f, world.m[13] = 2.0f, world.m[14] = 10.0f;
        view = math::inverse(world);
        const Mat4 proj = projection(0.5f, 100.0f);
        cascades.update(view, proj);
        for (uint32_t i = 0; i < 3; ++i)
        {
            const FrustumCorners slice = viewSlice(view, proj, cascades.splitDistances[i].nearDistance,
                                                   cascades.splitDistances[i].farDistance);
            for (const auto& p : slice.points)
            {
                float clip[3] = {p[0], p[1], p[2]};
                FrustumCorners one;
                std::copy(clip, clip + 3, one.points[0]);
                one.transform(cascades.lightClipMatrices[i]);
                EXPECT_LE(std::abs(one.points[0][0]), 1.0f + 1e-4f) << "cascade " << i;
                EXPECT_LE(std::abs(one.points[0][1]), 1.0f + 1e-4f) << "cascade " << i;
                EXPECT_GE(one.points[0][2], -1e-4f) << "cascade " << i;
                EXPECT_LE(one.points[0][2], 1.0f + 1e-4f) << "cascade " << i;
                FrustumCorners texture;
                std::copy(clip, clip + 3, texture.points[0]);
                texture.transform(cascades.shadowMatrices[i]);
                EXPECT_NEAR(texture.points[0][0], one.points[0][0] * 0.5f + 0.5f, 1e-5f);
                EXPECT_NEAR(texture.points[0][1], one.points[0][1] * 0.5f + 0.5f, 1e-5f);
            }
            if (!stabilize)
                continue;
            // The projection's x and y bounds back from its scale and offset.
            const Mat4 ortho = math::multiply(math::inverse(ts::clipSpaceCorrection()), cascades.lightProjections[i]);
            const float texel[2] = {cascades.texelSizes[i].width, cascades.texelSizes[i].height};
            for (int axis = 0; axis < 2; ++axis)
            {
                const float scale = ortho.m[axis * 5], offset = ortho.m[12 + axis];
                const float low = (-1.0f - offset) / scale, high = (1.0f - offset) / scale;
                for (float bound : {low, high})
                {
                    const float steps = bound / texel[axis];
                    EXPECT_NEAR(steps, std::round(steps), 2e-3f) << "cascade " << i << " axis " << axis;
                }
            }
        }
    }
}

// The box's x and y bounds of cascade i, back from its projection's scale and offset.
std::array<float, 4> boxBounds(const ShadowCascades& cascades, uint32_t i)
{
    const Mat4 ortho = math::multiply(math::inverse(ts::clipSpaceCorrection()), cascades.lightProjections[i]);
    std::array<float, 4> bounds{};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float scale = ortho.m[axis * 5], offset = ortho.m[12 + axis];
        bounds[axis * 2] = (-1.0f - offset) / scale;
        bounds[axis * 2 + 1] = (1.0f - offset) / scale;
    }
    return bounds;
}

// As the camera slides sideways a stabilised cascade's bounds move in whole texels only.
TEST(ShadowCascadesTest, StabilisedBoundsMoveInWholeTexels)
{
    ShadowCascades cascades = threeCascades(60.0f, true);
    cascades.lightDirection[0] = 0.0f, cascades.lightDirection[1] = -1.0f, cascades.lightDirection[2] = 0.0f;
    const Mat4 proj = projection(0.5f, 100.0f);
    Mat4 view;
    cascades.update(view, proj);
    const std::array<float, 4> before = boxBounds(cascades, 0);
    const float texel = cascades.texelSizes[0].width;
    for (float step : {0.1f, 0.45f, 1.3f, 7.8f})
    {
        view.m[12] = -step * texel;
        cascades.update(view, proj);
        const std::array<float, 4> after = boxBounds(cascades, 0);
        for (int b = 0; b < 4; ++b)
        {
            const float moved = (after[b] - before[b]) / texel;
            EXPECT_NEAR(moved, std::round(moved), 2e-2f) << "bound " << b << " after " << step << " texels";
        }
    }
}

TEST(FrustumCornersTest, DistancesAlongTheAxisKeepTheEdgesDirections)
{
    FrustumCorners corners = FrustumCorners::fromClipSpace(projection(1.0f, 101.0f));
    EXPECT_NEAR(corners.getDepth(), 100.0f, 1e-2f);
    EXPECT_NEAR(corners.points[4][2], -1.0f, 1e-5f);
    corners.setFarDistance(10.0f);
    EXPECT_NEAR(corners.getDepth(), 10.0f, 1e-4f);
    // The far corner stays on its edge through the eye: x / z is unchanged.
    EXPECT_NEAR(corners.points[5][0] / corners.points[5][2], corners.points[0][0] / corners.points[0][2], 1e-5f);
    corners.setNearDistance(4.0f);
    EXPECT_NEAR(corners.points[4][2], -7.0f, 1e-4f);
    EXPECT_NEAR(corners.points[0][0] / corners.points[0][2], corners.points[5][0] / corners.points[5][2], 1e-5f);

    float min[3], max[3];
    corners.getBounds(true, min, max);
    EXPECT_NEAR(max[0] - min[0], max[2] - min[2], 1e-4f) << "a cube";
    EXPECT_NEAR((min[2] + max[2]) * 0.5f, -9.0f, 1e-4f) << "about the axis' midpoint";
    corners.getBounds(false, min, max);
    EXPECT_NEAR(min[2], -11.0f, 1e-4f);
    EXPECT_NEAR(max[2], -7.0f, 1e-4f);
}

// The first cascade starts at the camera's near plane; later ones reach back by the overlap.
TEST(ShadowCascadesTest, OnlyLaterCascadesOverlapTheOneBefore)
{
    ShadowCascades cascades = threeCascades(60.0f, false);
    cascades.cascadeOverlap = 2.0f; // large enough to see in the tight boxes
    cascades.lightDirection[0] = 0.0f, cascades.lightDirection[1] = 0.0f, cascades.lightDirection[2] = -1.0f;
    const Mat4 proj = projection(1.0f, 61.0f);
    cascades.update(Mat4{}, proj);
    // The light looks down the camera's own axis: the box's bound towards the light, less the depth
    // extension, is the slice's near side (its distance from the eye returned).
    const auto nearSide = [&](uint32_t i)
    {
        const Mat4 ortho = math::multiply(math::inverse(ts::clipSpaceCorrection()), cascades.lightProjections[i]);
        const float towardsLight = (-1.0f - ortho.m[14]) / ortho.m[10];
        return -(towardsLight - cascades.depthExtension);
    };
    EXPECT_NEAR(nearSide(0), 1.0f, 1e-3f);
    EXPECT_NEAR(nearSide(1), 1.0f + cascades.splitDistances[1].nearDistance - 2.0f, 1e-3f);
}

// A caster is drawn into a cascade when its sphere meets the box that can shadow the cascade's slice
// of the view: every point of the slice is inside it, and so is everything above the slice up to
// the depth extension. The stabilised box (the light clip space) is larger: behind the camera, beside
// and below the slice, and, read as a -1..1 depth, a whole box depth beyond its side towards the
// light. Camera at the origin looking down -z (the first cascade's slice is 0.5 to about 11.6 in
// front of it, y within about +-6.3), light straight down.
struct CasterCase
{
    const char* what;
    float sphere[4];
    bool drawn;
    bool inLightClipSpace; // what the planes of the device's light clip space say
};

void PrintTo(const CasterCase& c, std::ostream* out) { *out << c.what; }

class CasterCullTable : public ::testing::TestWithParam<CasterCase>
{
};

TEST_P(CasterCullTable, DrawsWhatCanShadowTheSlice)
{
    const CasterCase& c = GetParam();
    ShadowCascades cascades = threeCascades(60.0f, true);
    cascades.lightDirection[0] = 0.0f, cascades.lightDirection[1] = -1.0f, cascades.lightDirection[2] = 0.0f;
    cascades.update(Mat4{}, projection(0.5f, 100.0f));
    Frustum casters, lightClip;
    casters.extract(cascades.casterCullMatrices[0]);
    // The light clip space as the devices have it (y turned over, depth 0..1; the tests' own
    // correction is the identity).
    const Mat4 deviceCorrection{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1}};
    lightClip.extract(
        math::multiply(deviceCorrection, math::multiply(math::inverse(ts::clipSpaceCorrection()),
                                                        cascades.lightClipMatrices[0])));
    EXPECT_EQ(casters.intersectsSphere(c.sphere), c.drawn) << c.what;
    EXPECT_EQ(lightClip.intersectsSphere(c.sphere), c.inLightClipSpace) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, CasterCullTable,
    ::testing::Values(CasterCase{"in the slice", {0.0f, 0.0f, -6.0f, 0.5f}, true, true},
                      CasterCase{
                          "above the slice, inside the extension", {0.0f, 50.0f, -6.0f, 0.5f}, true, true},
                      CasterCase{"straddling the near side", {0.0f, 0.0f, 0.0f, 0.6f}, true, true},
                      CasterCase{"just clear of the near side", {0.0f, 0.0f, 0.0f, 0.4f}, false, true},
                      CasterCase{"behind the camera", {0.0f, 0.0f, 4.0f, 0.5f}, false, true},
                      CasterCase{"beside the slice", {13.0f, 0.0f, -6.0f, 0.5f}, false, true},
                      CasterCase{"below the slice", {0.0f, -9.0f, -6.0f, 0.5f}, false, true},
                      CasterCase{"beyond the extension", {0.0f, 150.0f, -6.0f, 0.5f}, false, true},
                      CasterCase{"beyond the light clip space", {0.0f, 300.0f, -6.0f, 0.5f}, false, false}));

// Whatever the camera and the light, every point of each cascade's slice is inside the box its
// casters are culled by, so no caster that shadows a pixel of the slice is left out.
TEST(ShadowCascadesTest, CasterBoxHoldsEveryPointOfTheSlice)
{
    const float suns[3][3] = {{-0.4f, -0.8f, -0.45f}, {0.9f, -0.2f, 0.1f}, {0.0f, -1.0f, 0.0f}};
    for (const auto& sun : suns)
        for (float turnAngle : {0.0f, 0.3f, 2.0f})
        {
            ShadowCascades cascades = threeCascades(60.0f, true);
            const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
            for (int i = 0; i < 3; ++i)
                cascades.lightDirection[i] = sun[i] / length;
            const Quaternion turn{std::sin(turnAngle) * 0.6f, std::sin(turnAngle) * 0.8f, 0.0f,
                                  std::cos(turnAngle)};
            Mat4 world = math::matrixFromQuat(turn);
            world.m[12] = 3.0f, world.m[13] = 2.0f, world.m[14] = 10.0f;
            const Mat4 view = math::inverse(world);
            const Mat4 proj = projection(0.5f, 100.0f);
            cascades.update(view, proj);
            for (uint32_t i = 0; i < 3; ++i)
            {
                Frustum casters;
                casters.extract(cascades.casterCullMatrices[i]);
                const FrustumCorners slice = viewSlice(view, proj, cascades.splitDistances[i].nearDistance,
                                                       cascades.splitDistances[i].farDistance);
                for (const auto& p : slice.points)
                {
                    const float point[4] = {p[0], p[1], p[2], 0.0f};
                    EXPECT_TRUE(casters.intersectsSphere(point)) << "cascade " << i << " turn " << turnAngle;
                }
            }
        }
}

} // namespace
