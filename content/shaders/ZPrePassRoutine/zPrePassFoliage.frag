#version 450
#extension GL_GOOGLE_include_directive : require
// The cut-out of alpha-tested surfaces: texels below half opacity leave no depth.

#include "common/materialSample.glsl"

layout(location = 0) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

void main()
{
    if (sampleMaterial(albedo, inTexCoord).a < 0.5)
        discard;
}
