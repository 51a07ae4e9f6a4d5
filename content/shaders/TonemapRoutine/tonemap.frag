#version 450
#extension GL_GOOGLE_include_directive : require
// Maps high-dynamic-range colour to display range through the filmic curve at a fixed exposure
// (the luminance key).

#include "filmicCurve.glsl"

layout(set = 0, binding = 0) uniform sampler2D sceneColour;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 colour = texture(sceneColour, texCoord);
    outColour = vec4(toneMap(colour.rgb, tonemap.luminanceKey), colour.a);
}
