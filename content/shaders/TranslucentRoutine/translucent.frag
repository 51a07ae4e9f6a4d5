#version 450
#extension GL_GOOGLE_include_directive : require
// Frosted glass: the scene behind, taken from the blurred colour chain at the pixel's place, tinted
// by the material's texture. Set 0: the technique block, the chain (binding 11) and its level count
// (binding 12).

#include "common/materialSample.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

layout(set = 0, binding = 11) uniform sampler2D sceneChain;
layout(set = 0, binding = 12) uniform Chain
{
    uint levelCount;
} chain;

layout(set = 2, binding = 0) uniform sampler2D tint;

layout(location = 0) out vec4 outColour;

void main()
{
    // Level 0 is half the render size.
    vec2 at = gl_FragCoord.xy / (2.0 * vec2(textureSize(sceneChain, 0)));
    vec3 behind = textureLod(sceneChain, at, float(chain.levelCount - 1u)).rgb;
    vec4 glass = sampleMaterial(tint, inTexCoord);
    outColour = vec4(mix(behind, glass.rgb, glass.a), 1.0);
}
