/*
 * Builds one description record per pixel-format code at compile time and answers size questions
 * with it. buildTable fills the uncompressed groups of four, then the two BGRA codes, the
 * block-compressed codes and the two run-time codes. Entries it never sets stay value-initialised,
 * so their defined field is false. pixelFormatInfo reads the table, and textureLevelSize derives
 * level sizes from its block fields. vertexFormatSize uses its own fixed list of codes instead.
 */
#include "gfx/PixelFormat.h"

#include <array>

namespace gfx
{
namespace
{

constexpr PixelFormatInfo plain(NumericType numeric, uint32_t components, uint32_t bits, bool bgra = false)
{
    // Each texel is its own 1x1 block, so bytesPerBlock is components times bits over eight. For
    // example, R16G16B16 gives 3 * 16 / 8 = 6 bytes.
    return {true, numeric, components, bits, bgra, Compression::None, 1, 1, components * bits / 8, false};
}

constexpr PixelFormatInfo block(NumericType numeric, uint32_t components, Compression compression, uint32_t w,
                                uint32_t h, uint32_t bytes)
{
    // bitsPerComponent stays 0 for compressed codes, and bytes is the size of one whole w x h
    // block.
    return {true, numeric, components, 0, false, compression, w, h, bytes, false};
}

constexpr std::array<PixelFormatInfo, PixelFormatCount> buildTable()
{
    std::array<PixelFormatInfo, PixelFormatCount> table{};
    // Uncompressed groups of four: one to four components of one numeric type and width.
    struct Group
    {
        uint32_t first;
        NumericType numeric;
        uint32_t bits;
    };
    // first is the code of the group's one-component member. The 8-bit Srgb group ends at 19, and
    // 20 and 21 are set separately below, so the next group starts at 22.
    constexpr Group groups[] = {
        {0, NumericType::Unorm, 8},   {4, NumericType::Snorm, 8},  {8, NumericType::Uint, 8},
        {12, NumericType::Sint, 8},   {16, NumericType::Srgb, 8},  {22, NumericType::Unorm, 16},
        {26, NumericType::Snorm, 16}, {30, NumericType::Uint, 16}, {34, NumericType::Sint, 16},
        {38, NumericType::Float, 16}, {42, NumericType::Uint, 32}, {46, NumericType::Sint, 32},
        {50, NumericType::Float, 32},
    };
    for (const Group& g : groups)
    {
        for (uint32_t c = 0; c < 4; ++c)
            table[g.first + c] = plain(g.numeric, c + 1, g.bits);
    }
    table[20] = plain(NumericType::Unorm, 4, 8, true);
    table[21] = plain(NumericType::Srgb, 4, 8, true);

    table[54] = block(NumericType::Unorm, 3, Compression::Etc2, 4, 4, 8);
    table[55] = block(NumericType::Srgb, 3, Compression::Etc2, 4, 4, 8);
    table[56] = block(NumericType::Unorm, 4, Compression::Etc2, 4, 4, 16);
    table[57] = block(NumericType::Srgb, 4, Compression::Etc2, 4, 4, 16);
    table[58] = block(NumericType::Unorm, 1, Compression::Eac, 4, 4, 8);
    table[59] = block(NumericType::Snorm, 1, Compression::Eac, 4, 4, 8);

    // Each block size fills two codes: the Unorm entry at 60 + i and the Srgb entry at 74 + i,
    // with both runs in this order.
    constexpr uint32_t astcBlocks[14][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                            {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    for (uint32_t i = 0; i < 14; ++i)
    {
        table[60 + i] =
            block(NumericType::Unorm, 4, Compression::Astc, astcBlocks[i][0], astcBlocks[i][1], 16);
        table[74 + i] =
            block(NumericType::Srgb, 4, Compression::Astc, astcBlocks[i][0], astcBlocks[i][1], 16);
    }

    table[88] = block(NumericType::Unorm, 1, Compression::Bc4, 4, 4, 8);
    table[89] = block(NumericType::Snorm, 1, Compression::Bc4, 4, 4, 8);
    table[90] = block(NumericType::Unorm, 4, Compression::Bc7, 4, 4, 16);
    table[91] = block(NumericType::Srgb, 4, Compression::Bc7, 4, 4, 16);

    // 92 and 93 stay undefined (value-initialised).
    table[94] = {true, NumericType::None, 4, 0, false, Compression::None, 1, 1, 0, true};
    // Like 94, this code has zero bytes per block and is chosen at run time, so textureLevelSize
    // yields nothing for it.
    table[95] = {true, NumericType::None, 1, 0, false, Compression::None, 1, 1, 0, true};
    return table;
}

constexpr std::array<PixelFormatInfo, PixelFormatCount> formatTable = buildTable();
constexpr PixelFormatInfo undefinedFormat{};

} // namespace

const PixelFormatInfo& pixelFormatInfo(uint32_t code)
{
    // Codes at or past PixelFormatCount get the all-false record, so the table is never indexed
    // out of range.
    return code < PixelFormatCount ? formatTable[code] : undefinedFormat;
}

std::optional<uint64_t> textureLevelSize(uint32_t format, uint64_t width, uint64_t height, uint64_t depth)
{
    const PixelFormatInfo& info = pixelFormatInfo(format);
    // This rejects codes 92, 93, anything above 95, and the run-time codes 94 and 95.
    if (!info.defined || info.chosenAtRunTime || info.bytesPerBlock == 0)
        return std::nullopt;
    // Partial blocks round up. A width of 10 with an 8-wide ASTC block gives 1 + 1 = 2 columns,
    // and a width of 0 gives 0.
    const uint64_t columns = width / info.blockWidth + (width % info.blockWidth != 0);
    const uint64_t rows = height / info.blockHeight + (height % info.blockHeight != 0);
    uint64_t size = 0;
    // Every product is checked, so an overflow yields nothing instead of a wrapped size. For
    // example, 10x10x1 texels in Astc8x8 give 2 * 2 * 1 * 16 = 64 bytes.
    if (__builtin_mul_overflow(columns, rows, &size) || __builtin_mul_overflow(size, depth, &size) ||
        __builtin_mul_overflow(size, uint64_t{info.bytesPerBlock}, &size))
        return std::nullopt;
    return size;
}

uint32_t vertexFormatSize(uint32_t code)
{
    // Only the four-component 8-bit normalised codes and the 32-bit codes are listed. Every other
    // code, 16-bit codes included, returns 0.
    switch (code)
    {
    case PixelFormat::R8G8B8A8Unorm:
    case PixelFormat::R8G8B8A8Snorm:
    case PixelFormat::R32Uint:
    case PixelFormat::R32Sint:
    case PixelFormat::R32Float:
        return 4;
    case PixelFormat::R32G32Uint:
    case PixelFormat::R32G32Sint:
    case PixelFormat::R32G32Float:
        return 8;
    case PixelFormat::R32G32B32Uint:
    case PixelFormat::R32G32B32Sint:
    case PixelFormat::R32G32B32Float:
        return 12;
    case PixelFormat::R32G32B32A32Uint:
    case PixelFormat::R32G32B32A32Sint:
    case PixelFormat::R32G32B32A32Float:
        return 16;
    default:
        return 0;
    }
}

} // namespace gfx
