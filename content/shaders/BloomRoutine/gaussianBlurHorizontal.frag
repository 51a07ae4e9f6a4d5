#version 450
#extension GL_GOOGLE_include_directive : require
// Blurs the bloom image along x.

#include "gaussianBlur.glsl"

void main()
{
    outColour = blurAlong(vec2(1.0, 0.0));
}
