#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-tested surfaces (foliage), lit like litOpaque1.
#define SHADOW_MAP_COUNT 1
#define UNIFORM_LIGHTS
#define ALPHA_TEST
#include "OpaqueRoutine/litSurface.glsl"
