#version 450
// Half the size of the CoC map before, keeping the largest near and far CoC of each 2 x 2 block, so
// the smaller levels tell how far a blurred near object reaches.

layout(set = 0, binding = 0) uniform sampler2D source;

// Pixels are addressed by position; the texture coordinates are declared as the vertex stage writes them.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outCoC;

void main()
{
    ivec2 last = textureSize(source, 0) - 1;
    ivec2 base = ivec2(gl_FragCoord.xy) * 2;
    vec2 largest = vec2(0.0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            largest = max(largest, texelFetch(source, min(base + ivec2(x, y), last), 0).rg);
    outCoC = vec4(largest, 0.0, 0.0);
}
