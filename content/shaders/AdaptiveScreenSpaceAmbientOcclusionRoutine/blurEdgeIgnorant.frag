#version 450
#extension GL_GOOGLE_include_directive : require
// Blurs across depth edges.
#include "blur.glsl"
