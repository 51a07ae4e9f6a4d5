#pragma once

// What the package reader needs to know of the engine's pixel format codes to check sizes.

#include <cstdint>
#include <optional>

namespace ts {

// Byte size of a vertex attribute of this format; 0 for codes that cannot be vertex attributes.
uint32_t vertexAttributeSize(uint32_t format);

// Byte size of one tightly packed level of width x height x depth texels (compressed formats count
// whole blocks); nothing for codes that cannot hold texture data or a size beyond 64 bits.
std::optional<uint64_t> textureLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth);

}  // namespace ts
