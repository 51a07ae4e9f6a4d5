// Edge refinement, in blocks with edges only: each pixel's four sides from the edge masks, with the
// non-dominant direction dropped where a pixel has edges in both and one of them clearly runs
// longer through its neighbours (long lines stay lines, corners of a staircase stay).

#include "morphologicalAA.glsl"

layout(set = 0, binding = 1) uniform usampler2D edges;
layout(set = 0, binding = 2, EDGE_FORMAT) uniform writeonly image2D refined;

uint maskBits(ivec2 p)
{
    if (!inside(p))
        return 0u;
    uvec4 e = texelFetch(edges, blockOf(p), 0);
    return ((e.r | (e.g << 8) | (e.b << 16)) >> edgeBit(p)) & 3u;
}

uint sidesOf(ivec2 p)
{
    uint sides = 0u;
    if ((maskBits(p - ivec2(1, 0)) & 1u) != 0u)
        sides |= kLeft;
    if ((maskBits(p - ivec2(0, 1)) & 2u) != 0u)
        sides |= kTop;
    if ((maskBits(p) & 1u) != 0u)
        sides |= kRight;
    if ((maskBits(p) & 2u) != 0u)
        sides |= kBottom;
    return sides;
}

bool horizontal(uint sides)
{
    return (sides & (kTop | kBottom)) != 0u;
}

bool vertical(uint sides)
{
    return (sides & (kLeft | kRight)) != 0u;
}

void main()
{
    const ivec4 pixels = blockPixels(ivec2(gl_FragCoord.xy));
    const ivec2 first = pixels.xy, end = pixels.zw;
    float keep = 1.0 - aa.nonDominantEdgeRemoval;
    for (int y = first.y; y < end.y; ++y)
        for (int x = first.x; x < end.x; ++x)
        {
            ivec2 p = ivec2(x, y);
            uint sides = sidesOf(p);
            if (horizontal(sides) && vertical(sides))
            {
                float along = 0.0, across = 0.0;
                for (int d = -1; d <= 1; ++d)
                {
                    along += horizontal(sidesOf(p + ivec2(d, 0))) ? 1.0 : 0.0;
                    across += vertical(sidesOf(p + ivec2(0, d))) ? 1.0 : 0.0;
                }
                if (along * keep > across)
                    sides &= ~(kLeft | kRight);
                else if (across * keep > along)
                    sides &= ~(kTop | kBottom);
            }
            imageStore(refined, p, vec4(encodeSides(sides)));
        }
}
