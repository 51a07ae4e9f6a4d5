#version 450
#extension GL_GOOGLE_include_directive : require
// The vertical half of the translucent chain's blur.

#include "TranslucentRoutine/gaussianBlur15x15.glsl"

void main()
{
    outColour = blur(vec2(0.0, level.size.w));
}
