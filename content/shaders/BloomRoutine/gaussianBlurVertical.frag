#version 450
#extension GL_GOOGLE_include_directive : require
// Blurs the bloom image along y.

#include "gaussianBlur.glsl"

void main()
{
    outColour = blurAlong(vec2(0.0, 1.0));
}
