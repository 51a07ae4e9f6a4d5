#include "loader/PackageFormats.h"

namespace ts {

namespace {

struct TexelBlock {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t bytes = 0;
};

// ASTC block extents in code order (4x4 ... 12x12).
constexpr uint32_t kAstcBlocks[14][2] = {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6},
                                         {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};

TexelBlock texelBlock(uint32_t format) {
    if (format <= 19) return {1, 1, format % 4 + 1};  // 8-bit groups of 1 to 4 components
    if (format <= 21) return {1, 1, 4};                // BGRA
    if (format <= 41) return {1, 1, 2 * ((format - 22) % 4 + 1)};
    if (format <= 53) return {1, 1, 4 * ((format - 42) % 4 + 1)};
    if (format <= 55) return {4, 4, 8};   // ETC2 RGB
    if (format <= 57) return {4, 4, 16};  // ETC2 RGBA
    if (format <= 59) return {4, 4, 8};   // EAC R11
    if (format <= 87) {
        const uint32_t* extent = kAstcBlocks[(format - 60) % 14];
        return {extent[0], extent[1], 16};
    }
    if (format <= 89) return {4, 4, 8};   // BC4
    if (format <= 91) return {4, 4, 16};  // BC7
    return {};                            // 92 and up hold no package data
}

}  // namespace

uint32_t vertexAttributeSize(uint32_t format) {
    switch (format) {
        case 3: case 7: case 42: case 46: case 50: return 4;
        case 43: case 47: case 51: return 8;
        case 44: case 48: case 52: return 12;
        case 45: case 49: case 53: return 16;
        default: return 0;
    }
}

std::optional<uint64_t> textureLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth) {
    const TexelBlock block = texelBlock(format);
    if (block.bytes == 0) return std::nullopt;
    const uint64_t columns = (uint64_t{width} + block.width - 1) / block.width;
    const uint64_t rows = (uint64_t{height} + block.height - 1) / block.height;
    uint64_t size = 0;
    if (__builtin_mul_overflow(columns, rows, &size) || __builtin_mul_overflow(size, uint64_t{depth}, &size) ||
        __builtin_mul_overflow(size, uint64_t{block.bytes}, &size))
        return std::nullopt;
    return size;
}

}  // namespace ts
