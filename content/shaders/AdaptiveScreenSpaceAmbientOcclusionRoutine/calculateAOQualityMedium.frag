#version 450
#extension GL_GOOGLE_include_directive : require
// 10 samples a pixel.
#define SAMPLE_COUNT 10

#include "calculateAO.glsl"
