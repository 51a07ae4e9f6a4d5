#version 450
#extension GL_GOOGLE_include_directive : require
// The light culling with the lights in uniform buffers (at most 256).
#define UNIFORM_LIGHTS
#include "ClusteredLightCullerRoutine/clusterCulling.glsl"
