#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-tested surfaces lit like litOpaqueList4.
#define SHADOW_MAP_COUNT 4
#define UNIFORM_LIGHTS
#define LIGHT_LIST
#define ALPHA_TEST
#include "OpaqueRoutine/litSurface.glsl"
