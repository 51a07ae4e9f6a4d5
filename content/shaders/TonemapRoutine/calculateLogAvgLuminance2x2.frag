#version 450
#extension GL_GOOGLE_include_directive : require
// First level of the average-luminance chain: the mean log luminance of the scene colour under each
// pixel of a quarter-size image.

#include "luminance.glsl"

layout(set = 0, binding = 0) uniform sampler2D sceneColour;
layout(set = 0, binding = 1) uniform Source
{
    vec2 size;
    vec2 texelSize;
} source;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outLogLuminance;

void main()
{
    float sum = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        vec3 colour = texture(sceneColour, quarterTap(texCoord, source.size, source.texelSize, i)).rgb;
        sum += log(kLogLuminanceFloor + max(luminance(colour), 0.0));
    }
    outLogLuminance = vec4(sum * 0.25, 0.0, 0.0, 1.0);
}
