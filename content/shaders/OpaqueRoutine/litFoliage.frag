#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-tested surfaces (foliage), lit like litOpaque.
#define ALPHA_TEST
#include "OpaqueRoutine/litSurface.glsl"
