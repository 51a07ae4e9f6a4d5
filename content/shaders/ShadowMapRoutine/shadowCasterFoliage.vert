#version 450
#extension GL_GOOGLE_include_directive : require
// An alpha-tested shadow caster: as shadowCaster, with the texture coordinates for the cut-out.

#include "ShadowMapRoutine/shadowCasterInputs.glsl"

layout(location = 0) out vec2 outTexCoord;

void main()
{
    outTexCoord = inTexCoord;
    gl_Position = lightSpace.lightClip * vec4(inPosition, 1.0);
}
