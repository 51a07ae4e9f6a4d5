/*
 * Generates the vignette mask and the colour-grading lookup table as RGBA8 pixel arrays, and wraps
 * each in a one-level 2D PackageTexture. Every float result goes through toByte, which clamps it
 * to [0, 1] and rounds it to 0–255. The lookup table applies a caller-given ColorGrade to each
 * lattice colour, and makeColorGradientTexture passes benchmarkColorGrade.
 */
#include "tools/scenebuilder/PostProcessTextures.h"

#include <algorithm>
#include <cmath>

namespace ts::content
{

namespace
{

uint8_t toByte(float value)
{
    // For example, 0.5 gives lround(127.5) = 128; values below 0 or above 1 saturate at 0 and 255.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

float smoothstep(float edge0, float edge1, float x)
{
    // Gives 0 at or below edge0, 1 at or above edge1, and a cubic ease between them; edge1 must
    // differ from edge0.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

PackageTexture singleLevelTexture(uint32_t nameIndex, uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
{
    PackageTexture texture;
    texture.levels.push_back(std::move(pixels));
    texture.header.format = 3; // R8G8B8A8Unorm
    texture.header.type = TextureBlockHeader::Type2D;
    texture.header.width = width;
    texture.header.height = height;
    texture.header.depth = 1;
    texture.header.mipCount = 1;
    texture.header.layerCount = 1;
    texture.header.nameIndex = nameIndex;
    return texture;
}

} // namespace

std::vector<uint8_t> vignettePixels()
{
    // Distance from the centre, 1 at the corners; the image stays whole out to 0.45 and keeps a fifth
    // of itself in the corners.
    constexpr float kInner = 0.45f, kOuter = 1.0f, kCornerDarkening = 0.8f;
    // Zero-filled so the RGB stays black; only alpha, byte 3 of each texel, is written below.
    std::vector<uint8_t> pixels(kVignetteSize * kVignetteSize * 4, 0);
    for (uint32_t y = 0; y < kVignetteSize; ++y)
        for (uint32_t x = 0; x < kVignetteSize; ++x)
        {
            // Pixel centres are mapped into (−1, 1). The distance is divided by √2, so the corner
            // pixels come out just under 1.
            const float u = (static_cast<float>(x) + 0.5f) / kVignetteSize * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / kVignetteSize * 2.0f - 1.0f;
            const float distance = std::sqrt(u * u + v * v) / std::sqrt(2.0f);
            // Near the centre, smoothstep is 0 and alpha is 255. At distance 0.725, halfway
            // between 0.45 and 1, smoothstep is 0.5 and alpha is 1 − 0.4 = 0.6, which becomes 153.
            pixels[(y * kVignetteSize + x) * 4 + 3] =
                toByte(1.0f - kCornerDarkening * smoothstep(kInner, kOuter, distance));
        }
    return pixels;
}

std::vector<uint8_t> colorGradientPixels(const ColorGrade& grade)
{
    std::vector<uint8_t> pixels(kColorGradientWidth * kColorGradientHeight * 4);
    // With a step of 1/15, lattice indices 0 to 15 cover 0 to 1 exactly.
    const float step = 1.0f / (kColorGradientSteps - 1);
    for (uint32_t y = 0; y < kColorGradientHeight; ++y)
        for (uint32_t x = 0; x < kColorGradientWidth; ++x)
        {
            // For example, texel (37, 5) takes red 37 % 16 = 5, blue 37 / 16 = 2 and green 5,
            // which is (1/3, 1/3, 2/15).
            const std::array<float, 3> in = {static_cast<float>(x % kColorGradientSteps) * step,
                                             static_cast<float>(y) * step,
                                             static_cast<float>(x / kColorGradientSteps) * step};
            const std::array<float, 3> out = grade(in);
            uint8_t* texel = &pixels[(y * kColorGradientWidth + x) * 4];
            texel[0] = toByte(out[0]);
            texel[1] = toByte(out[1]);
            texel[2] = toByte(out[2]);
            texel[3] = 255;
        }
    return pixels;
}

std::array<float, 3> benchmarkColorGrade(const std::array<float, 3>& c)
{
    // The Rec. 709 luma weights.
    const float luminance = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    constexpr float kSaturation = 1.1f;
    // Warm (more red, less blue) towards white, cool towards black; none at mid grey.
    const float warmth = 0.04f * (luminance - 0.5f);
    std::array<float, 3> out;
    // Moves each channel 10% further from the luminance, then adds the warmth shift. White (1, 1,
    // 1) has warmth 0.02 and becomes (1.02, 1, 0.98), stored as 255, 255, 250.
    for (int i = 0; i < 3; ++i)
        out[i] = luminance + (c[i] - luminance) * kSaturation;
    out[0] += warmth;
    out[2] -= warmth;
    return out;
}

PackageTexture makeVignetteTexture(uint32_t nameIndex)
{
    return singleLevelTexture(nameIndex, kVignetteSize, kVignetteSize, vignettePixels());
}

PackageTexture makeColorGradientTexture(uint32_t nameIndex)
{
    return singleLevelTexture(nameIndex, kColorGradientWidth, kColorGradientHeight,
                              colorGradientPixels(benchmarkColorGrade));
}

} // namespace ts::content
