/*
 * Computes the sizes of post-processing passes below the render size from plain shifts and
 * divisions. Every dimension goes through atLeastOne, so a tiny or zero render size still yields
 * 1-pixel passes. Chains are built level by level from the one before or from a fixed base, and
 * their lengths are capped by how many levels the sizes allow.
 */
#include "renderpipeline/PostProcessPassSizes.h"

#include <algorithm>

namespace
{

// Keeps a shifted or divided size from reaching 0.
uint32_t atLeastOne(uint32_t value)
{
    return std::max(value, 1u);
}

} // namespace

std::vector<PassSize> luminanceLevelSizes(uint32_t width, uint32_t height, uint32_t maxLastWidth,
                                          uint32_t maxLastHeight)
{
    // width / 8 is 0 below 8 pixels, and the loop below then runs until the shifted width reaches
    // 0.
    const uint32_t lastWidth = std::min(atLeastOne(maxLastWidth), width / 8);
    const uint32_t lastHeight = std::min(atLeastOne(maxLastHeight), height / 8);
    // The smallest k >= 1 whose reduction by 4^k fits. Below 4 x 4 pixels that is 1, and the one
    // level would never turn its log luminance back: such a chain gets a second level.
    uint32_t count = 1;
    // Trace for 1920 x 1080 with a last size of at most 16 x 16: 1920 >> 8 = 7 and 1080 >> 8 = 4
    // first fit at count 4, giving 480x270, 120x67, 30x16 and 7x4. The 64-bit operands keep each
    // shift defined.
    while ((uint64_t(width) >> (2 * count)) > lastWidth || (uint64_t(height) >> (2 * count)) > lastHeight)
        ++count;
    count = std::max(count, 2u);

    std::vector<PassSize> sizes;
    sizes.reserve(count);
    // Level 0 is a quarter of the render size; each later level quarters the previous one, not the
    // render size.
    sizes.push_back({atLeastOne(width >> 2), atLeastOne(height >> 2)});
    while (sizes.size() < count)
        sizes.push_back({atLeastOne(sizes.back().width >> 2), atLeastOne(sizes.back().height >> 2)});
    return sizes;
}

PassSize bloomCutoffSize(uint32_t width, uint32_t height)
{
    return {atLeastOne(width >> 1), atLeastOne(height >> 1)};
}

PassSize bloomBlurSize(uint32_t width, uint32_t height, bool downsample)
{
    if (downsample)
        return {atLeastOne(width / 6), atLeastOne(height / 6)};
    return bloomCutoffSize(width, height);
}

std::vector<PassSize> lightRayLevelSizes(uint32_t width, uint32_t height, uint64_t levelCount)
{
    std::vector<PassSize> sizes;
    sizes.reserve(levelCount);
    PassSize size{width, height};
    for (uint64_t i = 0; i < levelCount; ++i)
    {
        // The size is halved before it is pushed, so level 0 is half the render size.
        size = {atLeastOne(size.width >> 1), atLeastOne(size.height >> 1)};
        sizes.push_back(size);
    }
    return sizes;
}

PassSize depthOfFieldHalfSize(uint32_t width, uint32_t height)
{
    return {atLeastOne(width >> 1), atLeastOne(height >> 1)};
}

std::vector<PassSize> depthOfFieldCoCLevelSizes(uint32_t width, uint32_t height, uint32_t levelCount)
{
    std::vector<PassSize> sizes;
    sizes.reserve(levelCount);
    // Caps the shift at 31, so width >> (i + 1) stays defined for 32-bit values; beyond that, no
    // further levels are added.
    for (uint32_t i = 0; i < levelCount && i < 31; ++i)
        sizes.push_back({atLeastOne(width >> (i + 1)), atLeastOne(height >> (i + 1))});
    return sizes;
}

PassSize morphologicalAAEdgeSize(uint32_t width, uint32_t height)
{
    return {atLeastOne(width >> 1), atLeastOne(height >> 1)};
}

uint32_t mipLevelsHeld(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    // Counts the halvings of the larger side down to 1: 1920 x 1080 gives 11, and 1 x 1 or 0 x 0
    // gives 1.
    for (uint32_t largest = std::max(width, height); largest > 1; largest >>= 1)
        ++levels;
    return levels;
}

std::vector<PassSize> translucentChainSizes(uint32_t width, uint32_t height, uint64_t levelCount)
{
    const PassSize first{atLeastOne(width / 2), atLeastOne(height / 2)};
    // Each level is derived from level 0 rather than the previous level; the cap keeps the last
    // one at least 1 x 1 without repeats.
    const uint64_t count = std::min<uint64_t>(levelCount, mipLevelsHeld(first.width, first.height));
    std::vector<PassSize> sizes;
    sizes.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        sizes.push_back({atLeastOne(first.width >> i), atLeastOne(first.height >> i)});
    return sizes;
}

PassSize ambientOcclusionHalfSize(uint32_t width, uint32_t height)
{
    // Adding 1 rounds up, 1919 giving 960; the 64-bit sum cannot wrap at UINT32_MAX.
    return {atLeastOne(uint32_t((uint64_t(width) + 1) / 2)),
            atLeastOne(uint32_t((uint64_t(height) + 1) / 2))};
}

std::vector<PassSize> ambientOcclusionMipSizes(uint32_t width, uint32_t height, uint32_t count)
{
    const PassSize half = ambientOcclusionHalfSize(width, height);
    // The half size itself is level 0, so one level is subtracted; mipLevelsHeld is at least 1, so
    // this cannot underflow.
    count = std::min(count, mipLevelsHeld(half.width, half.height) - 1);
    std::vector<PassSize> sizes;
    sizes.reserve(count);
    for (uint32_t k = 1; k <= count; ++k)
        sizes.push_back({atLeastOne(half.width >> k), atLeastOne(half.height >> k)});
    return sizes;
}
