#version 450
#extension GL_GOOGLE_include_directive : require
// The near layer over the image, premultiplied, smoothed over half a half-size pixel in each direction.

#include "halfSize.glsl"

layout(set = 0, binding = 1) uniform sampler2D nearLayer;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec2 step = 0.5 * composite.inverseHalfSize;
    outColour = 0.25 * (texture(nearLayer, texCoord + vec2(-step.x, -step.y)) +
                        texture(nearLayer, texCoord + vec2(step.x, -step.y)) +
                        texture(nearLayer, texCoord + vec2(-step.x, step.y)) +
                        texture(nearLayer, texCoord + vec2(step.x, step.y)));
}
