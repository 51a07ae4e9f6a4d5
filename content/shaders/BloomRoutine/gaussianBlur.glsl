// A 9-tap Gaussian along one axis, read as five bilinear taps (weights sum to 1).

#include "blurSize.glsl"

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

const float kOffsets[3] = float[](0.0, 1.3846153846, 3.2307692308);
const float kWeights[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);

vec4 blurAlong(vec2 axis)
{
    vec2 step = axis * blur.texelSize;
    vec4 sum = texture(source, texCoord) * kWeights[0];
    for (int i = 1; i < 3; ++i)
    {
        sum += texture(source, texCoord + step * kOffsets[i]) * kWeights[i];
        sum += texture(source, texCoord - step * kOffsets[i]) * kWeights[i];
    }
    return sum;
}
