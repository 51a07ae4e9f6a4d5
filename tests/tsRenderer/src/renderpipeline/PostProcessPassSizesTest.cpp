#include "renderpipeline/PostProcessPassSizes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

using Sizes = std::vector<PassSize>;

TEST(PostProcessPassSizes, LuminanceChainShrinksByFourToItsLastLevel)
{
    struct Case
    {
        uint32_t width, height, maxWidth, maxHeight;
        Sizes levels;
    } cases[] = {
        {1920, 1080, 1, 1, {{480, 270}, {120, 67}, {30, 16}, {7, 4}, {1, 1}}},
        {1921, 1080, 1, 1, {{480, 270}, {120, 67}, {30, 16}, {7, 4}, {1, 1}}},
        {1919, 1079, 1, 1, {{479, 269}, {119, 67}, {29, 16}, {7, 4}, {1, 1}}},
        {64, 64, 1, 1, {{16, 16}, {4, 4}, {1, 1}}},
        {64, 64, 0, 0, {{16, 16}, {4, 4}, {1, 1}}},              // a largest size of 0 counts as 1
        {1920, 1080, 64, 64, {{480, 270}, {120, 67}, {30, 16}}}, // stops once the level fits
        {4096, 16, 1, 1, {{1024, 4}, {256, 1}, {64, 1}, {16, 1}, {4, 1}, {1, 1}}},
        // Below 4 x 4 no level is empty and the chain still ends with its second level.
        {3, 2, 1, 1, {{1, 1}, {1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(luminanceLevelSizes(c.width, c.height, c.maxWidth, c.maxHeight), c.levels)
            << c.width << " x " << c.height << " to " << c.maxWidth << " x " << c.maxHeight;
}

TEST(PostProcessPassSizes, BloomCutsOffAtHalfAndBlursAtHalfOrASixth)
{
    struct Case
    {
        uint32_t width, height;
        bool downsample;
        PassSize cutoff, blur;
    } cases[] = {
        {1920, 1080, false, {960, 540}, {960, 540}},
        {1920, 1080, true, {960, 540}, {320, 180}},
        {1921, 1080, false, {960, 540}, {960, 540}},
        {1921, 1080, true, {960, 540}, {320, 180}},
        {1919, 1079, false, {959, 539}, {959, 539}},
        {1919, 1079, true, {959, 539}, {319, 179}},
        {5, 1, true, {2, 1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(bloomCutoffSize(c.width, c.height), c.cutoff) << c.width << " x " << c.height;
        EXPECT_EQ(bloomBlurSize(c.width, c.height, c.downsample), c.blur)
            << c.width << " x " << c.height << (c.downsample ? " downsampled" : "");
    }
}

TEST(PostProcessPassSizes, LightRayLevelsHalveDownToOnePixel)
{
    struct Case
    {
        uint32_t width, height;
        uint64_t count;
        Sizes levels;
    } cases[] = {
        {1920, 1080, 1, {{960, 540}}},
        {1920, 1080, 3, {{960, 540}, {480, 270}, {240, 135}}},
        {1921, 1080, 3, {{960, 540}, {480, 270}, {240, 135}}},
        {1919, 1079, 3, {{959, 539}, {479, 269}, {239, 134}}},
        {4, 2, 3, {{2, 1}, {1, 1}, {1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lightRayLevelSizes(c.width, c.height, c.count), c.levels)
            << c.width << " x " << c.height << ", " << c.count << " levels";
}

TEST(PostProcessPassSizes, SecondHalfRoutinesHalveOddSizesTheirOwnWay)
{
    // The depth of field and the anti-aliasing truncate, the ambient occlusion rounds up; the CoC
    // levels shift the render size, the occlusion's depth mips the half size.
    struct Case
    {
        uint32_t width, height;
        PassSize depthOfField, antiAliasing, occlusion;
        Sizes cocLevels, occlusionMips;
    } cases[] = {
        {1920,
         1080,
         {960, 540},
         {960, 540},
         {960, 540},
         {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}},
         {{480, 270}, {240, 135}, {120, 67}}},
        {1921,
         1081,
         {960, 540},
         {960, 540},
         {961, 541},
         {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}},
         {{480, 270}, {240, 135}, {120, 67}}},
        {1919,
         1079,
         {959, 539},
         {959, 539},
         {960, 540},
         {{959, 539}, {479, 269}, {239, 134}, {119, 67}, {59, 33}},
         {{480, 270}, {240, 135}, {120, 67}}},
        // Below 32 pixels the smallest levels stay one pixel wide.
        {33,
         7,
         {16, 3},
         {16, 3},
         {17, 4},
         {{16, 3}, {8, 1}, {4, 1}, {2, 1}, {1, 1}},
         {{8, 2}, {4, 1}, {2, 1}}},
        // A half size too small for three more levels gets only the levels it holds.
        {12, 12, {6, 6}, {6, 6}, {6, 6}, {{6, 6}, {3, 3}, {1, 1}, {1, 1}, {1, 1}}, {{3, 3}, {1, 1}}},
        {7, 5, {3, 2}, {3, 2}, {4, 3}, {{3, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, {{2, 1}, {1, 1}}},
        {1, 1, {1, 1}, {1, 1}, {1, 1}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(depthOfFieldHalfSize(c.width, c.height), c.depthOfField) << c.width << " x " << c.height;
        EXPECT_EQ(morphologicalAAEdgeSize(c.width, c.height), c.antiAliasing) << c.width << " x " << c.height;
        EXPECT_EQ(ambientOcclusionHalfSize(c.width, c.height), c.occlusion) << c.width << " x " << c.height;
        EXPECT_EQ(depthOfFieldCoCLevelSizes(c.width, c.height, 5), c.cocLevels)
            << c.width << " x " << c.height;
        EXPECT_EQ(ambientOcclusionMipSizes(c.width, c.height, 3), c.occlusionMips)
            << c.width << " x " << c.height;
    }
}

TEST(PostProcessPassSizes, TranslucentChainHasNoMoreLevelsThanItsFirstLevelHolds)
{
    // Each level is a mip level of one texture of level 0's size: never 0 pixels, and never more levels
    // than that texture holds (validation refuses both).
    struct Case
    {
        uint32_t width, height;
        uint32_t held; // the levels a texture of half the size holds
        Sizes levels;
    } cases[] = {
        {1920, 1080, 10, {{960, 540}, {480, 270}, {240, 135}, {120, 67}}},
        {1921, 1079, 10, {{960, 539}, {480, 269}, {240, 134}, {120, 67}}},
        {16, 16, 4, {{8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {12, 12, 3, {{6, 6}, {3, 3}, {1, 1}}},
        {7, 5, 2, {{3, 2}, {1, 1}}},
        {40, 2, 5, {{20, 1}, {10, 1}, {5, 1}, {2, 1}}},
        {1, 1, 1, {{1, 1}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mipLevelsHeld(std::max(c.width / 2, 1u), std::max(c.height / 2, 1u)), c.held)
            << c.width << " x " << c.height;
        EXPECT_EQ(translucentChainSizes(c.width, c.height, 4), c.levels) << c.width << " x " << c.height;
    }
}

} // namespace
