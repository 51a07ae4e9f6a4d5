#version 450
// An array of images indexed once by a constant and once by a value read per pixel.

layout(set = 0, binding = 0) uniform sampler2D maps[4];
layout(location = 0) flat in uint pick;
layout(location = 0) out vec4 colour;

void main()
{
    colour = texture(maps[1], vec2(0.5)) + texture(maps[pick], vec2(0.5));
}
