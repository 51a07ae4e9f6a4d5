// What every shadow-caster shader binds: the cascade's copy of the technique block (set 0), the
// object's item record and its light-space record (set 1), and the scene meshes' vertex layout.

layout(location = 0) in vec3 inPosition;
// Declared so that the meshes' whole vertex reaches the shader, read or not.
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

layout(set = 1, binding = 0) uniform Item
{
    mat4 world;
    mat4 normalWorld;
} item;

layout(set = 1, binding = 1) uniform LightSpace
{
    mat4 lightClip;
} lightSpace;
