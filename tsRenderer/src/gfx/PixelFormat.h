#pragma once

#include <cstdint>
#include <optional>

namespace gfx
{

// The engine's own texel and vertex-attribute codes. Packages, resources, the render graph and both
// back ends speak these; each back end maps them onto its API's formats.
namespace PixelFormat
{
enum Code : uint32_t
{
    R8Unorm = 0,
    R8G8Unorm = 1,
    R8G8B8Unorm = 2,
    R8G8B8A8Unorm = 3,
    R8Snorm = 4,
    R8G8Snorm = 5,
    R8G8B8Snorm = 6,
    R8G8B8A8Snorm = 7,
    R8Uint = 8,
    R8G8Uint = 9,
    R8G8B8Uint = 10,
    R8G8B8A8Uint = 11,
    R8Sint = 12,
    R8G8Sint = 13,
    R8G8B8Sint = 14,
    R8G8B8A8Sint = 15,
    R8Srgb = 16,
    R8G8Srgb = 17,
    R8G8B8Srgb = 18,
    R8G8B8A8Srgb = 19,
    B8G8R8A8Unorm = 20,
    B8G8R8A8Srgb = 21,
    R16Unorm = 22,
    R16G16Unorm = 23,
    R16G16B16Unorm = 24,
    R16G16B16A16Unorm = 25,
    R16Snorm = 26,
    R16G16Snorm = 27,
    R16G16B16Snorm = 28,
    R16G16B16A16Snorm = 29,
    R16Uint = 30,
    R16G16Uint = 31,
    R16G16B16Uint = 32,
    R16G16B16A16Uint = 33,
    R16Sint = 34,
    R16G16Sint = 35,
    R16G16B16Sint = 36,
    R16G16B16A16Sint = 37,
    R16Float = 38,
    R16G16Float = 39,
    R16G16B16Float = 40,
    R16G16B16A16Float = 41,
    R32Uint = 42,
    R32G32Uint = 43,
    R32G32B32Uint = 44,
    R32G32B32A32Uint = 45,
    R32Sint = 46,
    R32G32Sint = 47,
    R32G32B32Sint = 48,
    R32G32B32A32Sint = 49,
    R32Float = 50,
    R32G32Float = 51,
    R32G32B32Float = 52,
    R32G32B32A32Float = 53,
    Etc2RgbUnorm = 54,
    Etc2RgbSrgb = 55,
    Etc2RgbaUnorm = 56,
    Etc2RgbaSrgb = 57,
    EacR11Unorm = 58,
    EacR11Snorm = 59,
    Astc4x4Unorm = 60,
    Astc5x4Unorm = 61,
    Astc5x5Unorm = 62,
    Astc6x5Unorm = 63,
    Astc6x6Unorm = 64,
    Astc8x5Unorm = 65,
    Astc8x6Unorm = 66,
    Astc8x8Unorm = 67,
    Astc10x5Unorm = 68,
    Astc10x6Unorm = 69,
    Astc10x8Unorm = 70,
    Astc10x10Unorm = 71,
    Astc12x10Unorm = 72,
    Astc12x12Unorm = 73,
    Astc4x4Srgb = 74,
    Astc5x4Srgb = 75,
    Astc5x5Srgb = 76,
    Astc6x5Srgb = 77,
    Astc6x6Srgb = 78,
    Astc8x5Srgb = 79,
    Astc8x6Srgb = 80,
    Astc8x8Srgb = 81,
    Astc10x5Srgb = 82,
    Astc10x6Srgb = 83,
    Astc10x8Srgb = 84,
    Astc10x10Srgb = 85,
    Astc12x10Srgb = 86,
    Astc12x12Srgb = 87,
    Bc4Unorm = 88,
    Bc4Snorm = 89,
    Bc7Unorm = 90,
    Bc7Srgb = 91,
    // 92 and 93 are deliberately unused: no back end defines them.
    Presented = 94, // whatever colour format the back end chose for its window surface
    Depth = 95,     // whatever depth format the back end chose; its views cover the depth aspect
};
} // namespace PixelFormat

constexpr uint32_t PixelFormatCount = 96;

// How the components of a code are stored and read.
enum class NumericType : uint32_t
{
    None,
    Unorm,
    Snorm,
    Uint,
    Sint,
    Srgb,
    Float
};

enum class Compression : uint32_t
{
    None,
    Etc2,
    Eac,
    Astc,
    Bc4,
    Bc7
};

// What a code means. Codes 92, 93 and anything above 95 have defined == false.
struct PixelFormatInfo
{
    bool defined;
    NumericType numeric;
    uint32_t components;       // 1 to 4 (uncompressed and compressed alike)
    uint32_t bitsPerComponent; // 0 for block-compressed codes and the run-time codes 94 and 95
    bool bgra;                 // component order B, G, R, A in memory
    Compression compression;
    uint32_t blockWidth; // texels per block; 1 for uncompressed codes
    uint32_t blockHeight;
    uint32_t bytesPerBlock; // bytes of one texel (uncompressed) or one block; 0 for 94 and 95
    bool chosenAtRunTime;   // 94 and 95: the back end decides the real format
};

// The description of a code; an unknown code yields a record with defined == false.
const PixelFormatInfo& pixelFormatInfo(uint32_t code);

// Byte size of one tightly packed texture level of width x height x depth texels (compressed formats
// count whole blocks); nothing for codes that cannot hold texture data or a size beyond 64 bits.
std::optional<uint64_t> textureLevelSize(uint32_t format, uint64_t width, uint64_t height, uint64_t depth);

// Byte size of a code as a vertex attribute or index format (4, 8, 12 or 16);
// 0 for every code that is not accepted there.
uint32_t vertexFormatSize(uint32_t code);

} // namespace gfx
