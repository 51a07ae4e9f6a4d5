#version 450
#extension GL_GOOGLE_include_directive : require
// Four-channel edge image (the sides in red).
#define EDGE_FORMAT rgba8
#include "combineEdges.glsl"
