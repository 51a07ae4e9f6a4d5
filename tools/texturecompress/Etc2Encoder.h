#pragma once

// Our ETC2 encoder: RGB blocks (ETC2 RGB8) and, for RGBA8, an EAC alpha block before each of them.
// Every block is tried in the individual and differential modes of both sub-block splits, in the
// planar mode (smooth gradients), and, when those leave visible error, in the T and H modes (two
// colour groups, as on sharp edges); the smallest error wins.

#include "tools/texturecompress/TextureImage.h"

#include <cstdint>
#include <vector>

namespace ts::content
{

// 16 RGBA texels in row order → one 8-byte ETC2 RGB block (alpha ignored).
void encodeEtc2RgbBlock(const uint8_t texels[64], uint8_t block[8]);

// The alpha of 16 RGBA texels in row order → one 8-byte EAC block.
void encodeEacAlphaBlock(const uint8_t texels[64], uint8_t block[8]);

// Every 4 x 4 block of the picture on all processor threads: 8 bytes a block (RGB8), or 16 with the
// EAC alpha block first (RGBA8).
std::vector<uint8_t> encodeEtc2(const RgbaImage& image, bool withAlpha);

} // namespace ts::content
