#version 450
#extension GL_GOOGLE_include_directive : require
// Debug-draw primitives: positions only, placed by the item's view record.

layout(location = 0) in vec3 inPosition;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

layout(set = 1, binding = 0) uniform Item
{
    mat4 world;
    mat4 previousWorld;
} item;

layout(set = 1, binding = 1) uniform View
{
    mat4 worldViewProjection;
} view;

void main()
{
    gl_Position = view.worldViewProjection * vec4(inPosition, 1.0);
}
