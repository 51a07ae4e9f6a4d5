#version 450
// Copies an image scaled by a multiplier; the bloom adds it onto the colour image this way.

layout(set = 0, binding = 0) uniform sampler2D source;
layout(set = 0, binding = 1) uniform Multiplier
{
    float value;
} multiplier;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(source, texCoord) * multiplier.value;
}
