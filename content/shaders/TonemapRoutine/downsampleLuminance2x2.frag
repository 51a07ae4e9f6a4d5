#version 450
#extension GL_GOOGLE_include_directive : require
// Further levels of the average-luminance chain: the mean of the previous level's log luminance;
// the last level turns it back into the average luminance.

#include "luminance.glsl"

layout(set = 0, binding = 0) uniform sampler2D previousLevel;
layout(set = 0, binding = 1) uniform Level
{
    vec2 previousSize;
    vec2 previousTexelSize;
    uint isLast;
} level;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outLuminance;

void main()
{
    float sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += texture(previousLevel, quarterTap(texCoord, level.previousSize, level.previousTexelSize, i)).r;
    float logAverage = sum * 0.25;
    float value = level.isLast != 0u ? max(exp(logAverage) - kLogLuminanceFloor, 0.0) : logAverage;
    outLuminance = vec4(value, 0.0, 0.0, 1.0);
}
