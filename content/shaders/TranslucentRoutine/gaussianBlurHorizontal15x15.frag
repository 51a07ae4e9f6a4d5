#version 450
#extension GL_GOOGLE_include_directive : require
// The horizontal half of the translucent chain's blur.

#include "TranslucentRoutine/gaussianBlur15x15.glsl"

void main()
{
    outColour = blur(vec2(level.size.z, 0.0));
}
