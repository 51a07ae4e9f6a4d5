/*
 * Cuts the shadowed depth of the camera's view into cascades and fits an orthographic light-space
 * box around each. The ten-point FrustumCorners is built from the camera projection, cut to the
 * shadow range, moved to world and then light space, and then trimmed per cascade by
 * setFarDistance followed by setNearDistance. Each trimmed slice gives its box through getBounds,
 * and optionally texel snapping, and from that box come the cascade's clip, shadow and caster-cull
 * matrices. configure must size the result lists before update writes into them by index.
 */
#include "renderpipeline/ShadowCascades.h"

#include "scene/ClipSpaceCorrection.h"

#include <algorithm>
#include <cmath>

namespace
{

using Point = float[3];

void normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Reads m as column-major (element row r, column c at m[4c + r]), applies it to (p, 1) and divides
// by w, so projective matrices such as an inverse projection give real positions.
void transformPoint(const Mat4& m, float p[3])
{
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.m[r] * p[0] + m.m[4 + r] * p[1] + m.m[8 + r] * p[2] + m.m[12 + r];
    for (int i = 0; i < 3; ++i)
        p[i] = out[i] / out[3];
}

} // namespace

const Mat4& ts::clipToTextureBias()
{
    // Built on the first call only; entries 12 and 13 are the translation column in the layout
    // transformPoint reads, so x and y each gain 0.5 w.
    static const Mat4 bias = []
    {
        Mat4 m;
        m.m[0] = 0.5f;
        m.m[5] = 0.5f;
        m.m[12] = 0.5f;
        m.m[13] = 0.5f;
        return m;
    }();
    return bias;
}

void computeCascadeSplits(uint32_t count, float lambda, CascadeSplit* out)
{
    // f(0) = 0 and f(1) = 1 for any lambda, so the first cascade starts at 0 and the last ends at
    // 1. With lambda 0, f(0.5) = (100^0.5 - 1) / 99 = 9 / 99 ≈ 0.091.
    const auto f = [lambda](float t)
    { return lambda * t + (1.0f - lambda) * (std::pow(100.0f, t) - 1.0f) / 99.0f; };
    for (uint32_t i = 0; i < count; ++i)
    {
        // Split i runs from f(i / count) to f((i + 1) / count), so neighbours share a boundary
        // exactly; count 0 writes nothing.
        const float t0 = static_cast<float>(i) / static_cast<float>(count);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(count);
        out[i] = CascadeSplit{f(t0), f(t1)};
    }
}

void snapToTexelGrid(float min[3], float max[3], const float texel[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that a NaN texel size is skipped like a zero one.
        if (!(texel[i] > 0.0f))
            continue;
        min[i] = min[i] - std::fmod(min[i], texel[i]);
        max[i] = max[i] + texel[i] - std::fmod(max[i], texel[i]);
    }
}

Mat4 lightViewFromDirection(const float direction[3])
{
    // Only a rotation is returned, so later light-space boxes are placed by their min and max and
    // not by a light position.
    const Quaternion q = math::rotationBetween(Vec3{direction[0], direction[1], direction[2]}, Vec3{0, 0, -1});
    return math::matrixFromQuat(q);
}

FrustumCorners FrustumCorners::fromClipSpace(const Mat4& projection)
{
    static const float xy[5][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {0, 0}};
    const Mat4 inverse = math::inverse(projection);
    FrustumCorners corners;
    for (int k = 0; k < Count; ++k)
    {
        float* p = corners.points[k];
        p[0] = xy[k % 5][0];
        p[1] = xy[k % 5][1];
        // Points 0..4 take z = -1 and points 5..9 take z = +1 with the same x and y, which gives
        // the near/far pairing k and k + 5.
        p[2] = k < 5 ? -1.0f : 1.0f;
        transformPoint(inverse, p);
    }
    return corners;
}

void FrustumCorners::transform(const Mat4& m)
{
    for (Point& p : points)
        transformPoint(m, p);
}

float FrustumCorners::getDepth() const
{
    // Points 4 and 9 are the near and far centres.
    const float d[3] = {points[9][0] - points[4][0], points[9][1] - points[4][1], points[9][2] - points[4][2]};
    return std::sqrt(dot3(d, d));
}

void FrustumCorners::setFarDistance(float distance)
{
    // Axis is the unit near-centre to far-centre direction; the near points stay fixed.
    float axis[3] = {points[9][0] - points[4][0], points[9][1] - points[4][1], points[9][2] - points[4][2]};
    normalise(axis);
    for (int k = 0; k < 5; ++k)
    {
        float dir[3] = {points[k + 5][0] - points[k][0], points[k + 5][1] - points[k][1],
                        points[k + 5][2] - points[k][2]};
        normalise(dir);
        // Each edge is scaled so that its projection on the axis equals distance: for an edge at
        // 60 degrees to the axis (dot 0.5) and distance 10, the edge becomes 20 long.
        const float length = distance / dot3(dir, axis);
        for (int i = 0; i < 3; ++i)
            points[k + 5][i] = points[k][i] + dir[i] * length;
    }
}

void FrustumCorners::setNearDistance(float distance)
{
    float axis[3] = {points[9][0] - points[4][0], points[9][1] - points[4][1], points[9][2] - points[4][2]};
    normalise(axis);
    for (int k = 0; k < 5; ++k)
    {
        float dir[3] = {points[k + 5][0] - points[k][0], points[k + 5][1] - points[k][1],
                        points[k + 5][2] - points[k][2]};
        normalise(dir);
        // Same projection rule as setFarDistance, but the far points stay fixed and the near
        // points are walked back along each edge.
        const float length = distance / dot3(dir, axis);
        for (int i = 0; i < 3; ++i)
            points[k][i] = points[k + 5][i] - dir[i] * length;
    }
}

void FrustumCorners::getBounds(bool sphere, float min[3], float max[3]) const
{
    if (sphere)
    {
        float centre[3];
        // The centre and every point's distance from it do not depend on how the frustum is
        // rotated, so the cube's size stays the same while the camera turns. This keeps the texel
        // size constant, which snapping relies on.
        for (int i = 0; i < 3; ++i)
            centre[i] = (points[4][i] + points[9][i]) * 0.5f;
        float largest = 0.0f;
        for (const Point& p : points)
        {
            const float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            largest = std::max(largest, dot3(d, d));
        }
        const float radius = std::sqrt(largest);
        for (int i = 0; i < 3; ++i)
        {
            min[i] = centre[i] - radius;
            max[i] = centre[i] + radius;
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        min[i] = points[0][i];
        max[i] = points[0][i];
    }
    for (const Point& p : points)
        for (int i = 0; i < 3; ++i)
        {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
}

void ShadowCascades::configure(uint32_t count, const CascadeSplit* splitPairs, const Size* sizes)
{
    // splitPairs and sizes must each hold count entries; the other lists are reset to count
    // default entries for update to fill.
    splits.assign(splitPairs, splitPairs + count);
    mapSizes.assign(sizes, sizes + count);
    splitDistances.assign(count, SplitDistance{});
    texelSizes.assign(count, Size{});
    shadowMatrices.assign(count, Mat4{});
    lightClipMatrices.assign(count, Mat4{});
    lightViews.assign(count, Mat4{});
    lightProjections.assign(count, Mat4{});
    casterCullMatrices.assign(count, Mat4{});
}

void ShadowCascades::update(const Mat4& cameraView, const Mat4& cameraProjection)
{
    FrustumCorners corners = FrustumCorners::fromClipSpace(cameraProjection);
    // The frustum starts in camera view space; its depth is capped at maxShadowDistance, and the
    // same range later scales splitDistances.
    const float range = std::min(corners.getDepth(), maxShadowDistance);
    corners.setFarDistance(range);
    corners.transform(math::inverse(cameraView));
    const Mat4 lightView = lightViewFromDirection(lightDirection);
    // The corners go from view space to world space to light space, where the light shines along
    // -z.
    corners.transform(lightView);
    // Measured again after the transforms, so the split fractions below apply to the length as it
    // stands in light space.
    const float depth = corners.getDepth();

    for (size_t i = 0; i < splits.size(); ++i)
    {
        const CascadeSplit split = splits[i];
        FrustumCorners cascade = corners;
        cascade.setFarDistance(split.end * depth);
        // (1 - begin / end) * end * depth = (end - begin) * depth, measured back from the new far
        // plane. For example, range 100 and split {0.25, 0.5} give a far plane at 50 and a near
        // plane at 25; cascades after the first reach cascadeOverlap further back.
        cascade.setNearDistance((1.0f - split.begin / split.end) * split.end * depth +
                                (i > 0 ? cascadeOverlap : 0.0f));
        float min[3], max[3];
        cascade.getBounds(stabilize, min, max);
        // With the light along -z, +z points towards the light, so only the max side of the box
        // grows.
        max[2] += depthExtension;
        const Size texel{(max[0] - min[0]) / mapSizes[i].width, (max[1] - min[1]) / mapSizes[i].height};
        texelSizes[i] = texel;
        if (stabilize)
        {
            // A z grid of 0 leaves depth unsnapped; only x and y move onto whole texels.
            const float grid[3] = {texel.width, texel.height, 0.0f};
            snapToTexelGrid(min, max, grid);
        }
        // Pixels pick their cascade by distances from the shadow range, the slice by the same
        // fractions of the light-space depth: two texels of margin hold the rounding between the
        // two and the texel a pixel's lookup rounds to.
        float casterMin[3], casterMax[3];
        cascade.getBounds(false, casterMin, casterMax);
        const float margin[3] = {2.0f * texel.width, 2.0f * texel.height,
                                 2.0f * std::max(texel.width, texel.height)};
        for (int axis = 0; axis < 3; ++axis)
        {
            casterMin[axis] -= margin[axis];
            casterMax[axis] += margin[axis];
        }
        // The caster box reaches as far towards the light as the drawn box, so casters between the
        // light and the slice are kept.
        casterMax[2] = max[2];
        casterCullMatrices[i] = math::multiply(math::orthographic(casterMin, casterMax), lightView);
        // Projection first maps light space to clip space with the correction; the bias then takes
        // clip space to texture space on top of the clip matrix.
        const Mat4 projection = math::multiply(ts::clipSpaceCorrection(), math::orthographic(min, max));
        lightClipMatrices[i] = math::multiply(projection, lightView);
        shadowMatrices[i] = math::multiply(ts::clipToTextureBias(), lightClipMatrices[i]);
        lightViews[i] = lightView;
        lightProjections[i] = projection;
        splitDistances[i] = SplitDistance{split.begin * range, split.end * range};
    }
}
