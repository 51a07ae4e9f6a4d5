#version 450
// Gathers the shrunk colour mask along the ray from each pixel towards the light's position on
// screen, each sample weaker by the distance decay, and scales the sum by the ray intensity.

layout(set = 0, binding = 0) uniform sampler2D colourMask;
layout(set = 0, binding = 1) uniform Rays
{
    vec2 lightScreenPosition;
    uint sampleCount;
    float sampleDensity;
    float sampleWeight;
    float distanceDecay;
    float intensity;
} rays;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    // At least one sample. The lower bound comes from the texture coordinate (always 1 there), so the
    // loop's exit does not depend on the uniform block alone (see docs/architecture.md).
    uint count = max(rays.sampleCount, uint(texCoord.x >= -1.0));
    vec2 step = (texCoord - rays.lightScreenPosition) * (rays.sampleDensity / float(count));
    vec2 position = texCoord;
    float decay = 1.0;
    vec3 sum = vec3(0.0);
    for (uint i = 0u; i < count; ++i)
    {
        position -= step;
        sum += texture(colourMask, position).rgb * (decay * rays.sampleWeight);
        decay *= rays.distanceDecay;
    }
    outColour = vec4(sum * rays.intensity, 0.0);
}
