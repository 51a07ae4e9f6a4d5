#version 450
#extension GL_GOOGLE_include_directive : require
// Depth of alpha-tested surfaces: the clip position and the texture coordinates of the cut-out.

#include "ZPrePassRoutine/depthInputs.glsl"

layout(location = 0) out vec2 outTexCoord;

void main()
{
    outTexCoord = inTexCoord;
    gl_Position = view.clip * vec4(inPosition, 1.0);
}
