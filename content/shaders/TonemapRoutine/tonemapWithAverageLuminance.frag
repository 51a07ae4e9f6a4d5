#version 450
#extension GL_GOOGLE_include_directive : require
// Maps high-dynamic-range colour to display range through the filmic curve, exposed so that the
// scene's average luminance meets the luminance key; the auto-exposure ratio blends between that
// and the fixed exposure of the plain tonemap.

#include "filmicCurve.glsl"

layout(set = 0, binding = 0) uniform sampler2D sceneColour;
layout(set = 0, binding = 2) uniform sampler2D averageLuminance;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 colour = texture(sceneColour, texCoord);
    float average = max(texture(averageLuminance, vec2(0.5)).r, 1e-4);
    float adapted = mix(1.0, average, tonemap.autoExposureRatio);
    outColour = vec4(toneMap(colour.rgb, tonemap.luminanceKey / adapted), colour.a);
}
