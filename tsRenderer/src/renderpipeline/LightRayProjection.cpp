#include "renderpipeline/LightRayProjection.h"

#include "scene/FrameConstants.h"
#include "scene/SceneMath.h"

#include <algorithm>
#include <cmath>

LightRayProjection projectLightForRays(const FrameConstants& view, const float posDir[3], bool isDirection,
                                       float exposure)
{
    // Negated in both modes: a direction of travel turns round to point at the light, and a position
    // is kept negated the same way, so one vector serves both.
    const Vec4 world{-posDir[0], -posDir[1], -posDir[2], isDirection ? 0.0f : 1.0f};
    const Vec4 v = math::transform(view.view, world);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const Vec3 n{v.x / length, v.y / length, v.z / length};

    Vec4 point = v;
    if (isDirection)
    {
        const float ahead = -n.z;
        const float t = ahead > 1.1754944e-38f ? view.farPlane / ahead : -1.0f;
        point = {n.x * t, n.y * t, n.z * t, 1.0f};
    }
    Vec4 clip = math::transform(view.clipProjection, point);
    if (clip.w != 0.0f)
        clip = {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f};

    LightRayProjection result;
    result.depth = std::min(1.0f, clip.z);
    result.intensity = std::clamp(-n.z, 0.0f, 1.0f) * exposure;
    result.screenPosition[0] = 0.5f * clip.x + 0.5f * clip.w;
    result.screenPosition[1] = 0.5f * clip.y + 0.5f * clip.w;
    return result;
}
