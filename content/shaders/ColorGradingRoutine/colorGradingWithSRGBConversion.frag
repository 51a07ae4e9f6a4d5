#version 450
#extension GL_GOOGLE_include_directive : require
// Remaps the image's colours through the colour gradient and encodes the result as sRGB, for a
// target that stores sRGB values without converting them itself.

#include "colorGrade.glsl"

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

vec3 linearToSrgb(vec3 c)
{
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(high, low, lessThanEqual(c, vec3(0.0031308)));
}

void main()
{
    vec4 colour = texture(sourceColour, texCoord);
    outColour = vec4(linearToSrgb(clamp(gradeColour(colour.rgb), 0.0, 1.0)), colour.a);
}
