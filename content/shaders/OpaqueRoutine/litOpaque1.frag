#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces lit with the clustered lights in uniform buffers and one shadow map.
#define SHADOW_MAP_COUNT 1
#define UNIFORM_LIGHTS
#include "OpaqueRoutine/litSurface.glsl"
