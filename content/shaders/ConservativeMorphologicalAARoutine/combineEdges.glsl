// Edge combination, in every block: each pixel takes the sides its neighbours share with it, so both
// pixels along an edge are processed; depth opens the blocks that hold a side (1) and closes the rest.

#include "morphologicalAA.glsl"

layout(set = 0, binding = 1) uniform sampler2D refined;
layout(set = 0, binding = 2, EDGE_FORMAT) uniform writeonly image2D combined;

uint refinedSides(ivec2 p)
{
    return inside(p) ? decodeSides(texelFetch(refined, p, 0).r) : 0u;
}

void main()
{
    const ivec4 pixels = blockPixels(ivec2(gl_FragCoord.xy));
    const ivec2 first = pixels.xy, end = pixels.zw;
    bool any = false;
    for (int y = first.y; y < end.y; ++y)
        for (int x = first.x; x < end.x; ++x)
        {
            ivec2 p = ivec2(x, y);
            uint sides = refinedSides(p);
            if ((refinedSides(p - ivec2(1, 0)) & kRight) != 0u)
                sides |= kLeft;
            if ((refinedSides(p + ivec2(1, 0)) & kLeft) != 0u)
                sides |= kRight;
            if ((refinedSides(p - ivec2(0, 1)) & kBottom) != 0u)
                sides |= kTop;
            if ((refinedSides(p + ivec2(0, 1)) & kTop) != 0u)
                sides |= kBottom;
            imageStore(combined, p, vec4(encodeSides(sides)));
            any = any || sides != 0u;
        }
    gl_FragDepth = any ? 1.0 : 0.0;
}
