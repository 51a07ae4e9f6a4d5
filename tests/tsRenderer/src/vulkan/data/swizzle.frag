#version 450
// Reads the previous pass's image with red and blue exchanged.
layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(source, uv).bgra;
}
