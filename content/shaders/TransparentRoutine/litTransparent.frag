#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha-blended surfaces lit like litOpaque, their texture's alpha kept.
#define TRANSPARENT
#include "OpaqueRoutine/litSurface.glsl"
