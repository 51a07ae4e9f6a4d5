#version 450
// The cut-out of an alpha-tested caster: texels below half opacity cast no shadow.

layout(location = 0) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D alphaTexture;

void main()
{
    if (texture(alphaTexture, inTexCoord).a < 0.5)
        discard;
}
