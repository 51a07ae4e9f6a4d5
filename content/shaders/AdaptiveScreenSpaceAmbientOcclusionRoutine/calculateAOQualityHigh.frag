#version 450
#extension GL_GOOGLE_include_directive : require
// 16 samples a pixel.
#define SAMPLE_COUNT 16
#define USE_MIPS
#include "calculateAO.glsl"
