#version 450
// The near and far layers at half size, gathered over the bokeh kernel scaled by each pixel's CoC.
// Both are premultiplied: colour times coverage, coverage in alpha. The far layer takes only samples
// of the far field; the near layer spreads by the largest near CoC around the pixel.

layout(set = 0, binding = 0) uniform Layers
{
    vec4 kernel[32]; // two offsets per record, in half-size texture coordinates for a CoC of 1
    float maxNearCoC;
    float maxFarCoC;
    uint recordCount;
} layers;
layout(set = 0, binding = 1) uniform sampler2D halfColour;
layout(set = 0, binding = 2) uniform sampler2D halfCoC;
layout(set = 0, binding = 3) uniform sampler2D nearReach; // the smallest CoC level

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outNear;
layout(location = 1) out vec4 outFar;

// The mean colour of the kernel's samples around texCoord at that radius, each weighted by its own
// CoC of the channel, and (alpha) the summed weights. (No out parameters: the OpenGL runner's
// translated GLSL would read them uninitialised.)
vec4 gather(float radius, int channel)
{
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    // At most the 32 records the block holds. The bound comes through the texture coordinate (32 there),
    // so the loop's exit does not depend on the uniform block alone (see docs/architecture.md).
    uint records = min(layers.recordCount, uint(texCoord.x >= -1.0) * 32u);
    for (uint i = 0u; i < records; ++i)
    {
        vec4 record = layers.kernel[i];
        for (int k = 0; k < 2; ++k)
        {
            vec2 uv = texCoord + (k == 0 ? record.xy : record.zw) * radius;
            float w = texture(halfCoC, uv)[channel];
            sum += texture(halfColour, uv).rgb * w;
            weight += w;
        }
    }
    return vec4(weight > 0.0 ? sum / weight : vec3(0.0), weight);
}

void main()
{
    vec2 coc = texture(halfCoC, texCoord).rg;

    outFar = vec4(0.0);
    if (coc.g > 0.0)
    {
        vec4 gathered = gather(coc.g * layers.maxFarCoC, 1);
        vec3 colour = gathered.a > 0.0 ? gathered.rgb : texture(halfColour, texCoord).rgb;
        outFar = vec4(colour * coc.g, coc.g);
    }

    float reach = max(coc.r, texture(nearReach, texCoord).r);
    outNear = vec4(0.0);
    if (reach > 0.0)
    {
        vec4 gathered = gather(reach * layers.maxNearCoC, 0);
        float coverage = clamp(gathered.a / float(max(layers.recordCount * 2u, 1u)) * 2.0, 0.0, 1.0) * reach;
        outNear = vec4(gathered.rgb * coverage, coverage);
    }
}
