#version 450
#extension GL_GOOGLE_include_directive : require
// Opaque surfaces lit like litOpaque, the ambient term and the packed normal apart for the high-end
// chain's ambient occlusion (its opaque pass alone has the targets they go to).
#define SEPARATE_AMBIENT
#include "OpaqueRoutine/litSurface.glsl"
