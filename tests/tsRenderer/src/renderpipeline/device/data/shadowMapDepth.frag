#version 450
// Three shadow maps side by side, their depth in the red channel, sampled as the shading passes
// sample them.

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform sampler2D firstMap;
layout(set = 0, binding = 2) uniform sampler2D secondMap;
layout(set = 0, binding = 3) uniform sampler2D thirdMap;

void main()
{
    float third = texCoord.x * 3.0;
    vec2 at = vec2(fract(third), texCoord.y);
    float depth = third < 1.0 ? texture(firstMap, at).r : third < 2.0 ? texture(secondMap, at).r
                                                                      : texture(thirdMap, at).r;
    outColour = vec4(depth, 0.0, 0.0, 1.0);
}
