#version 450
#extension GL_GOOGLE_include_directive : require
// Two slices: the top-left and the bottom-right pixel of each block.
#define SLICE_COUNT 2
const ivec2 SLICE_OFFSETS[2] = ivec2[](ivec2(0, 0), ivec2(1, 1));
#include "deinterleave.glsl"
