#version 450
#extension GL_GOOGLE_include_directive : require
// The test scene's surfaces for the high-end chain: the ambient term and the normal apart.
#define SEPARATE_AMBIENT
#include "scene.glsl"
