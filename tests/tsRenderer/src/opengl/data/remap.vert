#version 450
// Resources of two sets, declared out of binding order, for the binding-point remap.
layout(set = 0, binding = 1) uniform Camera { mat4 viewProjection; } camera;
layout(set = 1, binding = 0) uniform Item { mat4 world; } item;
layout(set = 1, binding = 2, std430) readonly buffer Bones { mat4 bones[]; };
layout(location = 0) in vec4 position;
void main()
{
    gl_Position = camera.viewProjection * item.world * bones[gl_VertexIndex] * position;
}
