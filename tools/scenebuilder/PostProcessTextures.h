#pragma once

// The two textures the post-processing routines find by name: "vignette", the mask the vignette
// blends over the image, and "colorGradient", the lookup table of the colour grading.

#include "loader/AssetPackage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ts::content
{

// Black, with an alpha that is 1 (the image stays) inside a circle about the centre and falls off
// towards the corners.
constexpr uint32_t kVignetteSize = 128;
std::vector<uint8_t> vignettePixels();

// A 16 x 16 x 16 colour table stored as sixteen 16 x 16 slices side by side: texel (x, y) holds the
// graded colour of red x % 16, green y and blue x / 16 (each step 1/15). RGBA8, alpha 255.
constexpr uint32_t kColorGradientSteps = 16;
constexpr uint32_t kColorGradientWidth = kColorGradientSteps * kColorGradientSteps;
constexpr uint32_t kColorGradientHeight = kColorGradientSteps;
using ColorGrade = std::function<std::array<float, 3>(const std::array<float, 3>&)>;
std::vector<uint8_t> colorGradientPixels(const ColorGrade& grade);
// The benchmark's grade: slightly warmer highlights, cooler shadows and a little more saturation.
std::array<float, 3> benchmarkColorGrade(const std::array<float, 3>& colour);

// Single-level RGBA8 package textures of the two.
PackageTexture makeVignetteTexture(uint32_t nameIndex);
PackageTexture makeColorGradientTexture(uint32_t nameIndex);

} // namespace ts::content
