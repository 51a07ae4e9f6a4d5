// One blur step of a slice's occlusion at half size; the packed edges pass through unchanged.

#include "assao.glsl"

layout(set = 0, binding = 1) uniform sampler2D occlusion;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outOcclusion;

vec2 at(vec2 texels)
{
    return texture(occlusion, texCoord + texels * ao.inverseHalfSize).rg;
}

#ifdef EDGE_AWARE
// The centre and its four neighbours STEP texels away, each neighbour weighted by the centre's edge
// towards it (softened a little by the blur's softness).
void main()
{
    vec2 centre = at(vec2(0.0));
    vec4 weights = mix(unpackEdges(centre.g), vec4(1.0), ao.blurSoftness);
    float sum = centre.r + weights.x * at(vec2(-STEP, 0.0)).r + weights.y * at(vec2(STEP, 0.0)).r +
                weights.z * at(vec2(0.0, -STEP)).r + weights.w * at(vec2(0.0, STEP)).r;
    outOcclusion = vec4(sum / (1.0 + dot(weights, vec4(1.0))), centre.g, 0.0, 0.0);
}
#else
// A 3 x 3 tent from four bilinear taps.
void main()
{
    float sum = at(vec2(-0.5, -0.5)).r + at(vec2(0.5, -0.5)).r + at(vec2(-0.5, 0.5)).r + at(vec2(0.5, 0.5)).r;
    outOcclusion = vec4(0.25 * sum, at(vec2(0.0)).g, 0.0, 0.0);
}
#endif
