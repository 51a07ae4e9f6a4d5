#version 450
#extension GL_GOOGLE_include_directive : require
// Blurs with the neighbours two texels away, not across depth edges.
#define EDGE_AWARE
#define STEP 2.0
#include "blur.glsl"
