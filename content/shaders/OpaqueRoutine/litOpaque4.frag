#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces lit with the clustered lights in storage buffers and four shadow maps.
#define SHADOW_MAP_COUNT 4
#include "OpaqueRoutine/litSurface.glsl"
