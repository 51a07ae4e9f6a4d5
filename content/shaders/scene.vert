#version 450
// Lit scene geometry: world transform per object, camera per frame.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform Frame
{
    mat4 viewProjection;
    vec4 cameraPosition;
    vec4 sunDirection;
    vec4 sunColor;
} frame;

layout(set = 1, binding = 0) uniform Object
{
    mat4 world;
} object;

layout(location = 0) out vec3 outNormal;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out vec3 outWorldPosition;

void main()
{
    vec4 world = object.world * vec4(inPosition, 1.0);
    outWorldPosition = world.xyz;
    outNormal = mat3(object.world) * inNormal;
    outTexCoord = inTexCoord;
    gl_Position = frame.viewProjection * world;
}
