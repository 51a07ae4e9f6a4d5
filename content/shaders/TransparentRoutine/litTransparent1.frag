#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-blended surfaces lit like litOpaque1, their texture's alpha kept.
#define SHADOW_MAP_COUNT 1
#define UNIFORM_LIGHTS
#define TRANSPARENT
#include "OpaqueRoutine/litSurface.glsl"
