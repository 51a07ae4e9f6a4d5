#version 450
#extension GL_GOOGLE_include_directive : require
// Remaps the image's colours through the colour gradient.

#include "colorGrade.glsl"

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 colour = texture(sourceColour, texCoord);
    outColour = vec4(gradeColour(colour.rgb), colour.a);
}
