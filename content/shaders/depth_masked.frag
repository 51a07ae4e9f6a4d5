#version 450
// Alpha test against the material's albedo; writes depth only.

layout(location = 0) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

void main()
{
    if (texture(albedo, inTexCoord).a < 0.5)
        discard;
}
