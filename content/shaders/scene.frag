#version 450
#extension GL_GOOGLE_include_directive : require
// The test scene's surfaces for the low-end and directional-light-only chains.
#include "scene.glsl"
