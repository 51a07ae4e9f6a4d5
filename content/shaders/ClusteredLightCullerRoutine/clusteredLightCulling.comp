#version 450
#extension GL_GOOGLE_include_directive : require
// The light culling of every chain with clustered lights (the low-end one's 256 as the high-end one's 2048).
#include "ClusteredLightCullerRoutine/clusterCulling.glsl"
