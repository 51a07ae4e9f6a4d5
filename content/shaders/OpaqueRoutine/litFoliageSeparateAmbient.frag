#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-tested surfaces lit like litOpaqueSeparateAmbient.
#define ALPHA_TEST
#define SEPARATE_AMBIENT
#include "OpaqueRoutine/litSurface.glsl"
