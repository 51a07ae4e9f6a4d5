#pragma once

// The benchmark's test scene: a ground plane with boxes and spheres, a camera flying around them, a
// sun and four point lights, on a short looping timeline. Everything but the shaders is generated.

#include "loader/AssetPackage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts::content
{

constexpr uint32_t kTestSceneFrameCount = 120;

// Compiled SPIR-V of the content shaders.
struct TestSceneShaders
{
    std::vector<uint8_t> sceneVertex;
    std::vector<uint8_t> sceneFragment;
    std::vector<uint8_t> sceneSeparateAmbientFragment;
    std::vector<uint8_t> depthVertex;
    std::vector<uint8_t> maskedDepthVertex;
    std::vector<uint8_t> maskedDepthFragment;
};

// The compiled shaders the test scene takes (file names in the compiled shader folder), in
// TestSceneShaders order.
std::vector<std::string> testSceneShaderFiles();

// frameCount: the timeline's length at 60 frames a second (a longer loop gives a benchmark run more
// measured frames; the camera still circles once per loop).
AssetPackage buildTestScene(const TestSceneShaders& shaders, uint32_t frameCount = kTestSceneFrameCount);

// Adds the material "sky_material" of the routines' effect "sky", which the sky routine draws with;
// false when the package has no such effect.
bool addSkyMaterial(AssetPackage& package);

} // namespace ts::content
