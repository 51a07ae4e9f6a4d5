#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-blended surfaces lit like litOpaque4, their texture's alpha kept.
#define SHADOW_MAP_COUNT 4
#define TRANSPARENT
#include "OpaqueRoutine/litSurface.glsl"
