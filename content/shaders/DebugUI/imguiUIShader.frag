#version 450
// The debug overlay's draw lists: vertex colour times the font atlas (or a texture of the scene).

layout(set = 2, binding = 0) uniform sampler2D image;

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = inColor * texture(image, inTexCoord);
}
