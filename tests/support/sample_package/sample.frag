#version 450
// The sample package's "lit" effect: its material's 2D texture and cube in set 0.

layout(set = 0, binding = 0) uniform sampler2D brick;
layout(set = 0, binding = 1) uniform samplerCube sky;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main()
{
    colour = texture(brick, uv) * texture(sky, vec3(uv, 1.0));
}
