#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-blended surfaces lit like litOpaqueList4, their texture's alpha kept.
#define SHADOW_MAP_COUNT 4
#define UNIFORM_LIGHTS
#define LIGHT_LIST
#define TRANSPARENT
#include "OpaqueRoutine/litSurface.glsl"
