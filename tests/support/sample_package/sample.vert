#version 450
// The sample package's "lit" effect: a float3 position and a float2 texture coordinate (vertex layout
// 0), the object's transform in set 1.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;

layout(set = 1, binding = 0) uniform Object
{
    mat4 world;
} object;

layout(location = 0) out vec2 outUv;

void main()
{
    outUv = uv;
    gl_Position = object.world * vec4(position, 1.0);
}
