#version 450
#extension GL_GOOGLE_include_directive : require
// One-channel edge image.
#define EDGE_FORMAT r8
#include "combineEdges.glsl"
