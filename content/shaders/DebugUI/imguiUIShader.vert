#version 450
#extension GL_GOOGLE_include_directive : require
// The debug overlay's draw lists: window-pixel positions, placed by the item's transform (the
// overlay's pixel projection) and the UI routine's clip-space correction.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

layout(set = 0, binding = 1) uniform ClipCorrection
{
    mat4 clipCorrection;
} correction;

layout(set = 1, binding = 0) uniform Item
{
    mat4 world;
    mat4 previousWorld;
} item;

layout(set = 1, binding = 1) uniform View
{
    mat4 worldViewProjection;
} view;

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec4 outColor;

void main()
{
    outTexCoord = inTexCoord;
    outColor = inColor;
    gl_Position = correction.clipCorrection * item.world * vec4(inPosition, 0.0, 1.0);
}
