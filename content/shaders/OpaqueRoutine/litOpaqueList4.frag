#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces lit by the directional-light list with four shadow maps.
#define SHADOW_MAP_COUNT 4
#define UNIFORM_LIGHTS
#define LIGHT_LIST
#include "OpaqueRoutine/litSurface.glsl"
