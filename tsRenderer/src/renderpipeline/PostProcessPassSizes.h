#pragma once

// The sizes of the post-processing passes that work below the render size, for any render size
// (odd ones included). No pass is ever smaller than 1 x 1.

#include <cstdint>
#include <vector>

struct PassSize
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const PassSize&) const = default;
};

// The tonemap's average-luminance chain: each level a quarter of the one before in both directions,
// until the last fits within the largest size asked for (itself at most an eighth of the render size).
// Always at least two levels, so the chain ends with a level that turns log luminance back.
std::vector<PassSize> luminanceLevelSizes(uint32_t width, uint32_t height, uint32_t maxLastWidth,
                                          uint32_t maxLastHeight);

// The bloom's cut-off pass: half the render size.
PassSize bloomCutoffSize(uint32_t width, uint32_t height);
// The bloom's blur passes: a sixth of the render size with the extra downsample, else the cut-off size.
PassSize bloomBlurSize(uint32_t width, uint32_t height, bool downsample);

// The light rays' downsampling levels: each half the one before, starting at half the render size.
std::vector<PassSize> lightRayLevelSizes(uint32_t width, uint32_t height, uint64_t levelCount);

// The depth of field's half size (its colour, near/far and flood-fill passes): the render size halved,
// an odd size truncated.
PassSize depthOfFieldHalfSize(uint32_t width, uint32_t height);
// Its circle-of-confusion reduction levels: level i at the render size shifted right by i + 1.
std::vector<PassSize> depthOfFieldCoCLevelSizes(uint32_t width, uint32_t height, uint32_t levelCount);

// The anti-aliasing's edge attachments: the render size halved, an odd size truncated.
PassSize morphologicalAAEdgeSize(uint32_t width, uint32_t height);

// The mip levels a texture of that size holds (its last level 1 pixel wide or high).
uint32_t mipLevelsHeld(uint32_t width, uint32_t height);

// The translucent colour chain's levels: level 0 half the render size, each further level half the one
// before (an odd size truncated), as many as asked for but no more than level 0's texture holds.
std::vector<PassSize> translucentChainSizes(uint32_t width, uint32_t height, uint64_t levelCount);

// The ambient occlusion's slices: the render size halved, an odd size rounded up.
PassSize ambientOcclusionHalfSize(uint32_t width, uint32_t height);
// Its depth mip passes 1..count: the half size shifted right by the level; no more passes than the
// half-size texture holds levels after its first.
std::vector<PassSize> ambientOcclusionMipSizes(uint32_t width, uint32_t height, uint32_t count);
