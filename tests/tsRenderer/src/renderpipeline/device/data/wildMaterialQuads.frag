#version 450
#extension GL_GOOGLE_include_directive : require
// The material texture read as the lit surfaces read theirs. The right half's pixel quads are wild, as
// a triangle's helper pixels are near the camera plane: one corner of each quad reads a million widths
// of the image away from the other three. Coarse derivatives, one pair for the whole quad, take that
// corner in on lavapipe and llvmpipe, so all four pixels are wild; fine ones, a pair per pixel, would
// leave the opposite corner (whose row and column lack it) sane, reading its own texel.

#include "common/materialSample.glsl"

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) out vec4 outColor;

void main()
{
    vec2 at = inTexCoord;
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    if (pixel.x >= 32 && (pixel.x & 1) == 0 && (pixel.y & 1) == 0)
        at.x += 1.0e6;
    outColor = sampleMaterial(source, at);
}
