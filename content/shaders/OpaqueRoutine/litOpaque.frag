#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces under the chain's lights and shadow maps.
#include "OpaqueRoutine/litSurface.glsl"
