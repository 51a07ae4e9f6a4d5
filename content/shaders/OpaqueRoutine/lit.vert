#version 450
// The lit routines' geometry: clip position from the view record, world position, normal and
// texture coordinates for the lighting.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 1, binding = 0) uniform Item
{
    mat4 world;
    mat4 normalWorld;
} item;

layout(set = 1, binding = 1) uniform View
{
    mat4 clip; // clip projection x view x world
} view;

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outTexCoord;

void main()
{
    outWorldPosition = (item.world * vec4(inPosition, 1.0)).xyz;
    outNormal = transpose(inverse(mat3(item.world))) * inNormal;
    outTexCoord = inTexCoord;
    gl_Position = view.clip * vec4(inPosition, 1.0);
}
