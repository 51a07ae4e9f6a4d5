#version 450
#extension GL_GOOGLE_include_directive : require
// The pixel's own slice first, so the occlusion keeps its detail at depth edges.
#define SLICE_COUNT 4
#define OWN_SLICE_FIRST
const ivec2 SLICE_OFFSETS[4] = ivec2[](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 1));
#include "apply.glsl"
