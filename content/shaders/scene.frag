#version 450
#extension GL_GOOGLE_include_directive : require
// The test scene's surfaces, drawn by every chain.
#include "scene.glsl"
