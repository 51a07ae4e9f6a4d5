#version 450
// Shifts the colour channels apart: each channel is read at its own scale about the image's centre
// (1 + its offset), so the fringes grow towards the edges; offsets of 0 read the image unchanged.

layout(set = 0, binding = 0) uniform sampler2D sourceColour;
layout(set = 0, binding = 1) uniform ChromaticAberration
{
    float redOffset;
    float greenOffset;
    float blueOffset;
} aberration;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

vec4 readScaled(float offset)
{
    return texture(sourceColour, vec2(0.5) + (texCoord - vec2(0.5)) * (1.0 + offset));
}

void main()
{
    vec4 green = readScaled(aberration.greenOffset);
    outColour = vec4(readScaled(aberration.redOffset).r, green.g, readScaled(aberration.blueOffset).b, green.a);
}
