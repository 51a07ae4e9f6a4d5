#version 450
#extension GL_GOOGLE_include_directive : require
// Depth only: the object's clip position.

#include "ZPrePassRoutine/depthInputs.glsl"

void main()
{
    gl_Position = view.clip * vec4(inPosition, 1.0);
}
