#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces lit like litOpaque4 for the high-end chain: the ambient term and the packed normal
// apart, for its ambient occlusion.
#define SHADOW_MAP_COUNT 4
#define SEPARATE_AMBIENT
#include "OpaqueRoutine/litSurface.glsl"
