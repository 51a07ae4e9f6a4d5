#version 450
#extension GL_GOOGLE_include_directive : require
// The next smaller level of the four slices' view depth: the mean of each 2 x 2 block.

#include "assao.glsl"

layout(set = 0, binding = 1) uniform sampler2D slice0;
layout(set = 0, binding = 2) uniform sampler2D slice1;
layout(set = 0, binding = 3) uniform sampler2D slice2;
layout(set = 0, binding = 4) uniform sampler2D slice3;

layout(location = 0) out float outSlice0;
layout(location = 1) out float outSlice1;
layout(location = 2) out float outSlice2;
layout(location = 3) out float outSlice3;

float meanOf(sampler2D level)
{
    ivec2 last = textureSize(level, 0) - 1;
    ivec2 base = ivec2(gl_FragCoord.xy) * 2;
    return 0.25 * (texelFetch(level, min(base, last), 0).r + texelFetch(level, min(base + ivec2(1, 0), last), 0).r +
                   texelFetch(level, min(base + ivec2(0, 1), last), 0).r + texelFetch(level, min(base + ivec2(1, 1), last), 0).r);
}

void main()
{
    outSlice0 = meanOf(slice0);
    outSlice1 = meanOf(slice1);
    outSlice2 = meanOf(slice2);
    outSlice3 = meanOf(slice3);
}
