#version 450
#extension GL_GOOGLE_include_directive : require
// Edge detection, one fragment per block: every pixel's colour (luma in alpha) into the full-size
// copy, a mask of the block's right and bottom colour edges into the edges attachment, and depth 1
// where the block has an edge (0 closes it to the passes that test depth).

#include "morphologicalAA.glsl"

layout(set = 0, binding = 1) uniform sampler2D colour;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D colourCopy;

layout(location = 0) out uvec4 outEdges;

float lumaAt(ivec2 p)
{
    return dot(texelFetch(colour, p, 0).rgb, aa.lumaWeights);
}

void main()
{
    const ivec4 pixels = blockPixels(ivec2(gl_FragCoord.xy));
    const ivec2 first = pixels.xy, end = pixels.zw;
    uint mask = 0u;
    for (int y = first.y; y < end.y; ++y)
        for (int x = first.x; x < end.x; ++x)
        {
            ivec2 p = ivec2(x, y);
            vec3 c = texelFetch(colour, p, 0).rgb;
            float luma = dot(c, aa.lumaWeights);
            imageStore(colourCopy, p, vec4(c, luma));
            int bit = edgeBit(p);
            if (x + 1 < fullSize().x && abs(luma - lumaAt(p + ivec2(1, 0))) > aa.colorThreshold)
                mask |= 1u << bit;
            if (y + 1 < fullSize().y && abs(luma - lumaAt(p + ivec2(0, 1))) > aa.colorThreshold)
                mask |= 2u << bit;
        }
    outEdges = uvec4(mask & 255u, (mask >> 8) & 255u, (mask >> 16) & 255u, 0u);
    gl_FragDepth = mask != 0u ? 1.0 : 0.0;
}
