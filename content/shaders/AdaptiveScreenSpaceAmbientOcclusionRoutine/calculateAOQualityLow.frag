#version 450
#extension GL_GOOGLE_include_directive : require
// 6 samples a pixel.
#define SAMPLE_COUNT 6

#include "calculateAO.glsl"
