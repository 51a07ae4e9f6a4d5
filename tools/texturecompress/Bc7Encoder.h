#pragma once

// Our BC7 encoder. Each block is tried in mode 6 (one line of RGBA colours, 16 steps) and, when it is
// opaque and mode 6 leaves visible error, in mode 1 (two lines of RGB colours split by one of the 64
// two-subset partitions, 8 steps each); the smaller error wins. Endpoints come from the principal
// axis of the texels and a least-squares refit, every p-bit choice is tried.

#include "tools/texturecompress/TextureImage.h"

#include <cstdint>
#include <vector>

namespace ts::content
{

// 16 RGBA texels in row order → one 16-byte BC7 block.
void encodeBc7Block(const uint8_t texels[64], uint8_t block[16]);

// Every 4 x 4 block of the picture, row after row of blocks, on all processor threads.
std::vector<uint8_t> encodeBc7(const RgbaImage& image);

} // namespace ts::content
