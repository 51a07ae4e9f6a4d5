#version 450
#extension GL_GOOGLE_include_directive : require
// The cut-out of an alpha-tested caster: texels below half opacity cast no shadow.

#include "common/materialSample.glsl"

layout(location = 0) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D alphaTexture;

void main()
{
    if (sampleMaterial(alphaTexture, inTexCoord).a < 0.5)
        discard;
}
