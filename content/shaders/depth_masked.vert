#version 450
// Position and texture coordinate: depth of alpha-tested geometry.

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

layout(location = 0) out vec2 outTexCoord;

void main()
{
    outTexCoord = inTexCoord;
    gl_Position = frame.viewProjection * (object.world * vec4(inPosition, 1.0));
}
