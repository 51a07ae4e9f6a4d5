#version 450
// Keeps the bright parts of the colour image at half size: colour fades in between the gate's low
// and high luminance and passes whole above it.

layout(set = 0, binding = 0) uniform sampler2D sourceColour;
layout(set = 0, binding = 1) uniform Gate
{
    float low;
    float high;
} gate;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec3 colour = texture(sourceColour, texCoord).rgb;
    float luminance = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    outColour = vec4(colour * smoothstep(gate.low, gate.high, luminance), 0.0);
}
