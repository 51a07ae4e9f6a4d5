#version 450
#extension GL_GOOGLE_include_directive : require
// The mean of the four slices.
#define SLICE_COUNT 4
const ivec2 SLICE_OFFSETS[4] = ivec2[](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 1));
#include "apply.glsl"
