#version 450
#extension GL_GOOGLE_include_directive : require
// The light culling with the lights in storage buffers (any number of lights).
#include "ClusteredLightCullerRoutine/clusterCulling.glsl"
