#version 450
#extension GL_GOOGLE_include_directive : require
// Shrinks the cut-off image to the blur size: the mean of a 2 x 2 block of bilinear taps half a
// target texel apart.

#include "blurSize.glsl"

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec2 step = blur.texelSize * 0.25;
    outColour = 0.25 * (texture(source, texCoord + vec2(-step.x, -step.y)) +
                        texture(source, texCoord + vec2(step.x, -step.y)) +
                        texture(source, texCoord + vec2(-step.x, step.y)) +
                        texture(source, texCoord + vec2(step.x, step.y)));
}
