// Splits the scene depth into half-size slices of view depth, one per pixel of each 2 x 2 block:
// slice i holds the pixels at offset SLICE_OFFSETS[i] of their block.

#include "assao.glsl"

layout(set = 0, binding = 1) uniform sampler2D sceneDepth;

layout(location = 0) out float outSlice[SLICE_COUNT];

void main()
{
    ivec2 last = textureSize(sceneDepth, 0) - 1;
    ivec2 base = ivec2(gl_FragCoord.xy) * 2;
    for (int i = 0; i < SLICE_COUNT; ++i)
        outSlice[i] = viewDepth(texelFetch(sceneDepth, min(base + SLICE_OFFSETS[i], last), 0).r);
}
