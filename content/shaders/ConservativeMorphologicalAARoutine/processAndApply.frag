#version 450
#extension GL_GOOGLE_include_directive : require
// Processing, in blocks with edges only: each pixel on an edge is blended towards the neighbour
// across each of its edge sides, through the linear filter of the colour copy. A side on a short
// run (the steps of a staircase) blends by up to a quarter, a side on a long straight line barely,
// so lines stay crisp while jagged edges soften. Written pixels get alpha 1; the rest stay as they were.

#include "morphologicalAA.glsl"

layout(set = 0, binding = 1) uniform sampler2D combined;
layout(set = 0, binding = 2) uniform sampler2D colourCopy;
layout(set = 0, binding = 3, rgba8) uniform writeonly image2D result;

const int kReach = 4;

uint sidesAt(ivec2 p)
{
    return inside(p) ? decodeSides(texelFetch(combined, p, 0).r) : 0u;
}

// Pixels in the line through p along the axis that share the side, at most kReach either way.
float runLength(ivec2 p, ivec2 axis, uint side)
{
    float length = 1.0;
    for (int i = 1; i <= kReach && (sidesAt(p + axis * i) & side) != 0u; ++i)
        length += 1.0;
    for (int i = 1; i <= kReach && (sidesAt(p - axis * i) & side) != 0u; ++i)
        length += 1.0;
    return length;
}

void main()
{
    const ivec4 pixels = blockPixels(ivec2(gl_FragCoord.xy));
    const ivec2 first = pixels.xy, end = pixels.zw;
    const uint sideBits[4] = uint[](kLeft, kTop, kRight, kBottom);
    const ivec2 across[4] = ivec2[](ivec2(-1, 0), ivec2(0, -1), ivec2(1, 0), ivec2(0, 1));
    for (int y = first.y; y < end.y; ++y)
        for (int x = first.x; x < end.x; ++x)
        {
            ivec2 p = ivec2(x, y);
            uint sides = sidesAt(p);
            if (sides == 0u)
                continue;
            vec2 centre = (vec2(p) + 0.5) * aa.inverseSize;
            vec3 own = texture(colourCopy, centre).rgb;
            vec3 blended = own;
            for (int k = 0; k < 4; ++k)
            {
                if ((sides & sideBits[k]) == 0u)
                    continue;
                ivec2 along = ivec2(abs(across[k].y), abs(across[k].x));
                float amount = 0.25 / runLength(p, along, sideBits[k]);
                blended += texture(colourCopy, centre + vec2(across[k]) * amount * aa.inverseSize).rgb - own;
            }
            imageStore(result, p, vec4(blended, 1.0));
        }
}
