#pragma once

// Compressed mip chains for the packages: one entry point over our BC7 and ETC2 encoders and the ASTC
// library, with a cache of encoded levels keyed by a hash of their input, so that a rebuild only
// encodes what changed.

#include "tools/texturecompress/TextureImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts::content
{

enum class TextureCodec
{
    Bc7,
    Etc2,
    Astc
};

// "bc7", "etc2", "astc": the names the packages and the launcher use.
const char* codecName(TextureCodec codec);

// The gfx::PixelFormat code of a level: BC7, ETC2 RGB8 (RGBA8 with EAC alpha when withAlpha) or ASTC 4x4,
// all unsigned normalised.
uint32_t codecFormat(TextureCodec codec, bool withAlpha);

// Encodes one level. Empty, with the reason in `error`, when the encoder fails.
std::vector<uint8_t> compressLevel(const RgbaImage& level, TextureCodec codec, bool withAlpha, std::string* error);

// Encodes every level of a chain, taking levels from `cacheFolder` when one with the same input was
// encoded before (and storing new ones there; an empty folder name caches nothing). False, with the
// reason in `error`, when a level cannot be encoded.
bool compressChain(const std::vector<RgbaImage>& chain, TextureCodec codec, bool withAlpha,
                   const std::string& cacheFolder, std::vector<std::vector<uint8_t>>* levels, std::string* error);

} // namespace ts::content
