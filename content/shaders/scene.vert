#version 450
// The test scene's surfaces: the item's world transform and the view record's clip transform, the
// sets every geometry routine binds (set 1: item record, view record).

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 1, binding = 0) uniform Item
{
    mat4 world;
    mat4 previousWorld;
} item;

layout(set = 1, binding = 1) uniform View
{
    mat4 clip; // clip projection x view x world
} view;

layout(location = 0) out vec3 outNormal;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out vec3 outWorldPosition;

void main()
{
    outWorldPosition = (item.world * vec4(inPosition, 1.0)).xyz;
    outNormal = transpose(inverse(mat3(item.world))) * inNormal;
    outTexCoord = inTexCoord;
    gl_Position = view.clip * vec4(inPosition, 1.0);
}
