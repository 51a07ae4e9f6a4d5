#pragma once

// The geometry of the directional light's shadow maps: how the shadowed part of the camera's view
// is cut into cascades, and each cascade's light view, the orthographic box fitted around it and the
// matrices the shadow pass and the shading passes use. Plain arithmetic on the main thread; the
// shadow-map routine fills the inputs and reads the results.

#include "scene/SceneMath.h"

#include <cstdint>
#include <vector>

namespace ts
{
// Clip space to texture space: x' = 0.5 x + 0.5 w, y' = 0.5 y + 0.5 w, z and w unchanged.
const Mat4& clipToTextureBias();
} // namespace ts

struct CascadeSplit
{
    float begin = 0.0f;
    float end = 0.0f;
};

// Fractions 0..1 of the shadow range for count cascades: a blend by lambda of the uniform split and
// an exponential one with a far-to-near ratio of 100. Neighbours share their boundary.
void computeCascadeSplits(uint32_t count, float lambda, CascadeSplit* out);

// Moves min down and max up onto the texel grid on every axis whose texel size is above 0. The
// remainder truncates (a negative min moves towards zero), and a max already on the grid still
// grows by a whole texel.
void snapToTexelGrid(float min[3], float max[3], const float texel[3]);

// The rotation that makes the light shine along -z; no translation.
Mat4 lightViewFromDirection(const float direction[3]);

// Ten points of a view frustum: near plane (-1, 1), (1, 1), (-1, -1), (1, -1), centre, then the
// far plane in the same order; point k + 5 is the far partner of point k.
struct FrustumCorners
{
    static constexpr int Count = 10;
    float points[Count][3] = {};

    // The clip cube's points (near z = -1, far z = +1) through the inverse of the projection.
    static FrustumCorners fromClipSpace(const Mat4& projection);
    void transform(const Mat4& m);
    // Distance from the near centre to the far centre.
    float getDepth() const;
    // The far plane moved to d from the near plane along the axis; every edge keeps its direction.
    void setFarDistance(float distance);
    // The near plane moved to d before the far plane along the axis.
    void setNearDistance(float distance);
    // Sphere: the cube around the axis' midpoint that holds every point; else the tight box.
    void getBounds(bool sphere, float min[3], float max[3]) const;
};

class ShadowCascades
{
  public:
    struct SplitDistance
    {
        float nearDistance = 0.0f;
        float farDistance = 0.0f;
    };
    struct Size
    {
        float width = 0.0f;
        float height = 0.0f;
    };

    // Copies the splits and map sizes and sizes every result list to count entries.
    void configure(uint32_t count, const CascadeSplit* splitPairs, const Size* sizes);
    // Every result from this frame's camera; projection is the plain one (depth -1..1).
    void update(const Mat4& cameraView, const Mat4& cameraProjection);
    uint32_t getCount() const { return static_cast<uint32_t>(splits.size()); }

    float lightDirection[3] = {0.0f, 0.0f, 0.0f};
    std::vector<CascadeSplit> splits;
    std::vector<SplitDistance> splitDistances;
    std::vector<Size> texelSizes; // light-space size of one texel
    std::vector<Size> mapSizes;
    std::vector<Mat4> shadowMatrices;    // world to shadow-map x, y 0..1, depth 0..1
    std::vector<Mat4> lightClipMatrices; // world to the cascade's clip space
    std::vector<Mat4> lightViews;
    std::vector<Mat4> lightProjections; // with the clip-space correction
    // World to the clip space (depth -1..1, for Frustum::extract) of the light-space box that can
    // shadow the cascade's slice of the view: the slice's tight x and y bounds and everything from
    // its far side up to the box's side towards the light. A caster outside it writes no texel a
    // pixel of the slice reads, however large the stabilised box is.
    std::vector<Mat4> casterCullMatrices;
    float maxShadowDistance = 500.0f;
    float cascadeOverlap = 0.001f;
    float depthExtension = 100.0f; // towards the light, for casters between it and the cascade
    bool stabilize = true;
};
