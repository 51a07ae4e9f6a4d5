// What the anti-aliasing passes share: their block, and how a half-size fragment (a block) covers
// full-size pixels. A block covers 2 x 2 pixels; the last block of a row or column of an odd size
// also covers the odd pixel, so every pixel belongs to exactly one block.

layout(set = 0, binding = 0) uniform MorphologicalAA
{
    vec3 lumaWeights;
    float zero0;
    float colorThreshold;
    float zero1;
    float nonDominantEdgeRemoval;
    float zero2;
    vec2 inverseSize;
    uvec2 size;
} aa;

// Sides of a pixel that lie on an edge, as the refined and combined images store them (in red, /255).
const uint kLeft = 1u;
const uint kTop = 2u;
const uint kRight = 4u;
const uint kBottom = 8u;

ivec2 fullSize()
{
    return ivec2(aa.size);
}

ivec2 blockCount()
{
    return max(fullSize() >> 1, ivec2(1));
}

// The pixels [xy, zw) of a block. (Returned whole: the OpenGL runner's translated GLSL would read
// out parameters uninitialised.)
ivec4 blockPixels(ivec2 block)
{
    ivec2 last = blockCount() - 1;
    ivec2 first = block * 2;
    ivec2 end = min(first + 2, fullSize());
    if (block.x == last.x)
        end.x = fullSize().x;
    if (block.y == last.y)
        end.y = fullSize().y;
    return ivec4(first, end);
}

bool inside(ivec2 p)
{
    return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, fullSize()));
}

ivec2 blockOf(ivec2 p)
{
    return min(p >> 1, blockCount() - 1);
}

// Bit of the pixel's right edge in its block's edge mask (the bottom edge is the next bit): up to
// 3 x 3 pixels a block, two bits each.
int edgeBit(ivec2 p)
{
    ivec2 local = p - blockOf(p) * 2;
    return (local.y * 3 + local.x) * 2;
}

float encodeSides(uint sides)
{
    return float(sides) / 255.0;
}

uint decodeSides(float stored)
{
    return uint(round(stored * 255.0));
}
