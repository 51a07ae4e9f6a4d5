#version 450
// Debug-draw primitives: one flat colour per primitive, from its material.

layout(set = 2, binding = 0) uniform Primitive
{
    vec4 color;
} primitive;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = primitive.color;
}
