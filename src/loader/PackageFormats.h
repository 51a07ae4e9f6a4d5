#pragma once

#include <cstdint>
#include <optional>

namespace ts
{

// Byte size of one tightly packed texture level of width x height x depth texels (compressed formats
// count whole blocks); nothing for codes that cannot hold texture data or a size beyond 64 bits.
std::optional<uint64_t> textureLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth);

} // namespace ts
