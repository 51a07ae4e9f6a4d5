#version 450
#extension GL_GOOGLE_include_directive : require
// A shadow caster into one cascade: the object's light-space record is the cascade's light clip
// matrix times the object's transform.

#include "ShadowMapRoutine/shadowCasterInputs.glsl"

void main()
{
    gl_Position = lightSpace.lightClip * vec4(inPosition, 1.0);
}
