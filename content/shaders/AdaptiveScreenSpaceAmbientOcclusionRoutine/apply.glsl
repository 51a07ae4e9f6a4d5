// The slices' occlusion back at full size, multiplied into the colour by the pass's blend state.
// Slice i holds the pixel SLICE_OFFSETS[i] of each 2 x 2 block; a pixel reads each slice where that
// slice's pixels around it lie.

#include "assao.glsl"

layout(set = 0, binding = 1) uniform sampler2DArray slices;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

float sliceAt(int i)
{
    vec2 pixel = texCoord / ao.inverseSize - 0.5;
    vec2 halfUv = ((pixel - vec2(SLICE_OFFSETS[i])) * 0.5 + 0.5) * ao.inverseHalfSize;
    return texture(slices, vec3(halfUv, float(i))).r;
}

void main()
{
    float sum = 0.0;
    float weight = 0.0;
#ifdef OWN_SLICE_FIRST
    // The pixel's own slice counts half as much again as each of the others.
    ivec2 own = ivec2(texCoord / ao.inverseSize) & 1;
    for (int i = 0; i < SLICE_COUNT; ++i)
    {
        float w = SLICE_OFFSETS[i] == own ? 1.5 : 1.0;
        sum += sliceAt(i) * w;
        weight += w;
    }
#else
    for (int i = 0; i < SLICE_COUNT; ++i)
    {
        sum += sliceAt(i);
        weight += 1.0;
    }
#endif
    outColour = vec4(vec3(sum / weight), 1.0);
}
