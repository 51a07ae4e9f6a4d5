#version 450
#extension GL_GOOGLE_include_directive : require
// The far layer over the image: its colour, filtered up from half size, covers each pixel by that
// pixel's own far CoC, so what is in focus stays sharp.

#include "halfSize.glsl"

layout(set = 0, binding = 1) uniform sampler2D farLayer;
layout(set = 0, binding = 2) uniform sampler2D halfCoC;
layout(set = 0, binding = 3) uniform sampler2D fullCoC;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

// Bilinear filtering by hand: the layers are bound with a point sampler.
vec4 filtered(sampler2D layer, vec2 uv)
{
    vec2 position = uv * composite.halfSize - 0.5;
    vec2 f = fract(position);
    ivec2 p = ivec2(floor(position));
    ivec2 last = ivec2(composite.halfSize) - 1;
    vec4 a = texelFetch(layer, clamp(p, ivec2(0), last), 0);
    vec4 b = texelFetch(layer, clamp(p + ivec2(1, 0), ivec2(0), last), 0);
    vec4 c = texelFetch(layer, clamp(p + ivec2(0, 1), ivec2(0), last), 0);
    vec4 d = texelFetch(layer, clamp(p + ivec2(1, 1), ivec2(0), last), 0);
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

void main()
{
    vec4 far = filtered(farLayer, texCoord);
    float farCoC = texture(fullCoC, texCoord).g;
    // Where the half-size block holds no far field, the layer holds nothing to show.
    float blockCoC = filtered(halfCoC, texCoord).g;
    float coverage = far.a > 1e-4 && blockCoC > 0.0 ? farCoC : 0.0;
    vec3 colour = far.a > 1e-4 ? far.rgb / far.a : vec3(0.0);
    outColour = vec4(colour * coverage, coverage);
}
