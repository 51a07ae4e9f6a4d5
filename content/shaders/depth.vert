#version 450
// Position only: the depth pre-pass and the shadow maps.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform Frame
{
    mat4 viewProjection;
} frame;

layout(set = 1, binding = 0) uniform Object
{
    mat4 world;
} object;

void main()
{
    gl_Position = frame.viewProjection * (object.world * vec4(inPosition, 1.0));
}
