#version 450
// Shares set 0 binding 1 with the vertex stage; an array of samplers and a storage image follow.
layout(set = 0, binding = 1) uniform Camera { mat4 viewProjection; } camera;
layout(set = 0, binding = 0) uniform sampler2D albedo[3];
layout(set = 0, binding = 3, std430) readonly buffer Lights { vec4 lights[]; };
layout(set = 1, binding = 1, rgba8) uniform writeonly image2D marks;
layout(set = 2, binding = 0) uniform sampler2D detail;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(albedo[1], vec2(0.5)) * texture(detail, vec2(0.5)) * lights[0] * camera.viewProjection[0];
    imageStore(marks, ivec2(0), colour);
}
