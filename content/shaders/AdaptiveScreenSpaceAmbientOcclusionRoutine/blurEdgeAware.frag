#version 450
#extension GL_GOOGLE_include_directive : require
// Blurs with the direct neighbours, not across depth edges.
#define EDGE_AWARE
#define STEP 1.0
#include "blur.glsl"
