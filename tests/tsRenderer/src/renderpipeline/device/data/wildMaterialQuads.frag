#version 450
#extension GL_GOOGLE_include_directive : require
// The material texture read as the lit surfaces read theirs. The right half's pixel quads
// are wild, as a triangle's helper pixels are near the camera plane: the odd columns' coordinates lie a
// million widths of the image away from the even ones'.

#include "common/materialSample.glsl"

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) out vec4 outColor;

void main()
{
    vec2 at = inTexCoord;
    if (gl_FragCoord.x > 32.0 && (int(gl_FragCoord.x) & 1) == 1)
        at.x += 1.0e6;
    outColor = sampleMaterial(source, at);
}
