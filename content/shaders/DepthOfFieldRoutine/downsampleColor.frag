#version 450
// The colour at half size: each pixel the mean of its 2 x 2 block. Pixels of the far field are
// weighted up a little so sharp foreground colour bleeds less into the far blur.

layout(set = 0, binding = 0) uniform sampler2D sceneColour;
layout(set = 0, binding = 1) uniform sampler2D cocMap;

// Pixels are addressed by position; the texture coordinates are declared as the vertex stage writes them.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    ivec2 last = textureSize(sceneColour, 0) - 1;
    ivec2 base = ivec2(gl_FragCoord.xy) * 2;
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            ivec2 p = min(base + ivec2(x, y), last);
            float w = 1.0 + texelFetch(cocMap, p, 0).g;
            sum += texelFetch(sceneColour, p, 0).rgb * w;
            weight += w;
        }
    outColour = vec4(sum / weight, 1.0);
}
