#pragma once

// An uncompressed RGBA8 picture, its box-filtered mip chain, and the worker split the block encoders
// share: every encoder handles blocks on its own, so rows of blocks go to all processor threads.

#include <cstdint>
#include <functional>
#include <vector>

namespace ts::content
{

struct RgbaImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> texels; // width * height * 4, rows top to bottom

    const uint8_t* texel(uint32_t x, uint32_t y) const { return &texels[(size_t(y) * width + x) * 4]; }
};

// Level 0 and every level below it down to 1 x 1; each level averages 2 x 2 texels of the one above
// (a side of 1 stays 1).
std::vector<RgbaImage> makeMipChain(const RgbaImage& level0);

// The 4 x 4 block at block column bx and block row by, as 16 RGBA texels in row order; texels beyond
// the picture repeat its last column or row.
void readBlock(const RgbaImage& image, uint32_t bx, uint32_t by, uint8_t block[64]);

// Runs work(i) for every i below count, spread over the processor's threads (or `threads` of them
// when not 0). Returns when all are done.
void parallelFor(uint32_t count, const std::function<void(uint32_t)>& work, uint32_t threads = 0);

// Mean squared error per channel over RGB (alpha too when withAlpha), and the PSNR it gives in dB.
double peakSignalToNoise(const RgbaImage& reference, const RgbaImage& decoded, bool withAlpha);

} // namespace ts::content
