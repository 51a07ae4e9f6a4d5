#version 450
#extension GL_GOOGLE_include_directive : require
// The test scene's surfaces with the sky light and the normal apart, for the high-end chain's ambient
// occlusion.
#define SEPARATE_AMBIENT
#include "scene.glsl"
