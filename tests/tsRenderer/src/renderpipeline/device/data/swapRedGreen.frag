#version 450
// The input image with red and green exchanged.

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) out vec4 outColor;

void main()
{
    vec4 c = texture(source, inTexCoord);
    outColor = vec4(c.g, c.r, c.b, c.a);
}
