#version 450
// Shows what every pass of the shape test left, in bands two rows high: band b shows source b at
// the same column (row 8 of the full-size images, row 0 of the texture's levels).
layout(set = 0, binding = 0) uniform sampler2D overwritten;
layout(set = 0, binding = 1) uniform sampler2D sampledCopy;
layout(set = 0, binding = 2) uniform sampler2D fromBuffer;
layout(set = 0, binding = 3) uniform sampler2D secondOutput;
layout(set = 0, binding = 4) uniform sampler2D marks;
layout(set = 0, binding = 5) uniform sampler2DArray levels;
layout(set = 0, binding = 6, r32ui) uniform readonly uimage2D counts;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main()
{
    int x = int(gl_FragCoord.x);
    int band = int(gl_FragCoord.y) / 2;
    ivec2 at = ivec2(x, 8);
    // Left half: level 0 of the layer; right half: level 1.
    ivec3 level = ivec3(x < 8 ? x : x - 8, 0, band - 5);
    int lod = x < 8 ? 0 : 1;
    switch (band)
    {
    case 0: colour = texelFetch(overwritten, at, 0); break;
    case 1: colour = texelFetch(sampledCopy, at, 0); break;
    case 2: colour = texelFetch(fromBuffer, at, 0); break;
    case 3: colour = texelFetch(secondOutput, at, 0); break;
    case 4: colour = texelFetch(marks, at, 0); break;
    case 5:
    case 6: colour = texelFetch(levels, level, lod); break;
    default: colour = vec4(float(imageLoad(counts, at).r) / 15.0, 0.0, 0.0, 1.0); break;
    }
}
