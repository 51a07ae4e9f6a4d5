#pragma once

// Where the light rays stream from this frame: the light's point on screen, its depth and the
// strength of the rays, from the first view's camera.

struct FrameConstants;

struct LightRayProjection
{
    float screenPosition[2] = {0.5f, 0.5f}; // texture coordinates
    float intensity = 0.3f;                 // no rays unless above 0
    float depth = 1.0f;                     // at most 1
};

// posDir is the light's direction of travel (isDirection) or its negated position, in world space. A
// directional light's point is where the ray towards it meets the far plane; the rays fade with how
// far the light lies from straight ahead and vanish behind the camera.
LightRayProjection projectLightForRays(const FrameConstants& view, const float posDir[3], bool isDirection,
                                       float exposure);
