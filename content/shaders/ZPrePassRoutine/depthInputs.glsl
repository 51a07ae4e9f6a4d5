// What the depth pre-pass shaders bind: the technique block (set 0) and the object's item and view
// records (set 1), over the scene meshes' whole vertex.

layout(location = 0) in vec3 inPosition;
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

layout(set = 1, binding = 1) uniform View
{
    mat4 clip; // clip projection x view x world
} view;
