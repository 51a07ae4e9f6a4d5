#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-tested surfaces (foliage) lit like litOpaqueSeparateAmbient4.
#define SHADOW_MAP_COUNT 4
#define SEPARATE_AMBIENT
#define ALPHA_TEST
#include "OpaqueRoutine/litSurface.glsl"
