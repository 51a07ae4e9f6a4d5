// The generated post-processing textures: the vignette keeps the middle and darkens the corners, and
// the colour gradient is laid out as the colour-grading shader reads it.

#include "tools/scenebuilder/PostProcessTextures.h"

#include <gtest/gtest.h>

using namespace ts::content;

namespace
{

TEST(PostProcessTextures, VignetteKeepsTheMiddleAndDarkensTheCorners)
{
    const std::vector<uint8_t> pixels = vignettePixels();
    ASSERT_EQ(pixels.size(), kVignetteSize * kVignetteSize * 4u);
    const auto alphaAt = [&](uint32_t x, uint32_t y) { return pixels[(y * kVignetteSize + x) * 4 + 3]; };
    const uint32_t last = kVignetteSize - 1, middle = kVignetteSize / 2;
    EXPECT_EQ(alphaAt(middle, middle), 255);
    for (uint32_t x : {0u, last})
        for (uint32_t y : {0u, last})
            EXPECT_LT(alphaAt(x, y), 64) << x << ", " << y;
    // Darker the further out, along the diagonal; the mask's colour is black throughout.
    for (uint32_t i = 1; i < middle; ++i)
        EXPECT_LE(alphaAt(middle - i, middle - i), alphaAt(middle - i + 1, middle - i + 1)) << i;
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i] | pixels[i + 1] | pixels[i + 2], 0) << "texel " << i / 4;
}

TEST(PostProcessTextures, ColorGradientSlicesRedAlongXGreenAlongYBlueBySlice)
{
    const std::vector<uint8_t> identity = colorGradientPixels([](const std::array<float, 3>& c) { return c; });
    ASSERT_EQ(identity.size(), kColorGradientWidth * kColorGradientHeight * 4u);
    for (uint32_t y = 0; y < kColorGradientHeight; ++y)
        for (uint32_t x = 0; x < kColorGradientWidth; ++x)
        {
            const uint8_t* texel = &identity[(y * kColorGradientWidth + x) * 4];
            // 255 / 15 = 17: every step of the table is exact in eight bits.
            ASSERT_EQ(texel[0], x % 16 * 17) << x << ", " << y;
            ASSERT_EQ(texel[1], y * 17) << x << ", " << y;
            ASSERT_EQ(texel[2], x / 16 * 17) << x << ", " << y;
            ASSERT_EQ(texel[3], 255) << x << ", " << y;
        }
}

TEST(PostProcessTextures, BenchmarkGradeKeepsGreysAndWarmsHighlights)
{
    const std::array<float, 3> grey = benchmarkColorGrade({0.5f, 0.5f, 0.5f});
    for (float channel : grey)
        EXPECT_NEAR(channel, 0.5f, 1e-6f);
    const std::array<float, 3> white = benchmarkColorGrade({1.0f, 1.0f, 1.0f});
    EXPECT_GT(white[0], white[2]);
    const std::array<float, 3> black = benchmarkColorGrade({0.0f, 0.0f, 0.0f});
    EXPECT_GT(black[2], black[0]);
}

} // namespace
