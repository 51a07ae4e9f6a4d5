#pragma once

// ASTC 4 x 4 (LDR) through Debian's astcenc library, on all processor threads.

#include "tools/texturecompress/TextureImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts::content
{

// 16 bytes per 4 x 4 block; empty with the library's message in `error` when it fails.
std::vector<uint8_t> encodeAstc4x4(const RgbaImage& image, std::string* error);

} // namespace ts::content
