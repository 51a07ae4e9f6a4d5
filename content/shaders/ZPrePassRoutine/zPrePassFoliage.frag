#version 450
// The cut-out of alpha-tested surfaces: texels below half opacity leave no depth.

layout(location = 0) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

void main()
{
    if (texture(albedo, inTexCoord).a < 0.5)
        discard;
}
