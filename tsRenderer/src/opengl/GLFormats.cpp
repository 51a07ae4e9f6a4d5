/*
 * Maps gfx pixel-format codes to an OpenGL internal format, pixel layout and component type, and
 * supplies the texture target, level byte size and compare function the back end needs. buildTable
 * fills a compile-time table: first the uncompressed families of four channel counts, then the
 * sRGB and BGRA codes, the ETC2/EAC, ASTC, RGTC and BPTC block formats, and the two run-time
 * codes. glPixelFormat reads that table. Codes past its end, and the gaps the builder leaves
 * unassigned, come back as the all-empty entry.
 */
#include "opengl/GLFormats.h"

#include "gfx/GfxTypes.h"
#include "gfx/PixelFormat.h"
#include "opengl/GLHandles.h"

#include <GL/glcorearb.h>
#include <array>

namespace glutil
{
namespace
{

// Uncompressed entry: internal format, client layout and component type, with the block flag
// false.
constexpr GLPixelFormat plain(uint32_t internalFormat, uint32_t format, uint32_t type)
{
    return {internalFormat, format, type, false};
}

// Compressed entry: all three fields hold the internal format and the block flag is true.
constexpr GLPixelFormat block(uint32_t internalFormat)
{
    return {internalFormat, internalFormat, internalFormat, true};
}

constexpr std::array<GLPixelFormat, gfx::PixelFormatCount> buildTable()
{
    // Value-initialised, so every code not assigned below stays the all-zero entry.
    std::array<GLPixelFormat, gfx::PixelFormatCount> table{};
    // Families of four codes: one to four channels of one component type.
    struct Family
    {
        uint32_t first;
        uint32_t internal[4];
        bool integer;
        uint32_t type;
    };
    // Each family fills codes first to first+3 with one to four channels. For example, code 33
    // falls in the family at 30 with c = 3, giving GL_RGBA16UI, GL_RGBA_INTEGER and
    // GL_UNSIGNED_SHORT.
    constexpr Family families[] = {
        {0, {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8}, false, GL_UNSIGNED_BYTE},
        {4, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, false, GL_BYTE},
        {8, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, true, GL_UNSIGNED_BYTE},
        {12, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, true, GL_BYTE},
        {22, {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16}, false, GL_UNSIGNED_SHORT},
        {26, {GL_R16_SNORM, GL_RG16_SNORM, GL_RGB16_SNORM, GL_RGBA16_SNORM}, false, GL_SHORT},
        {30, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, true, GL_UNSIGNED_SHORT},
        {34, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, true, GL_SHORT},
        {38, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, false, GL_HALF_FLOAT},
        {42, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, true, GL_UNSIGNED_INT},
        {46, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, true, GL_INT},
        {50, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, false, GL_FLOAT},
    };
    constexpr uint32_t layouts[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    // Integer internal formats take the *_INTEGER layouts; OpenGL rejects the plain layouts for
    // them on upload.
    constexpr uint32_t integerLayouts[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    for (const Family& f : families)
        for (uint32_t c = 0; c < 4; ++c)
            table[f.first + c] = plain(f.internal[c], f.integer ? integerLayouts[c] : layouts[c], f.type);

    // 16 and 17 stay empty: core OpenGL has no one- or two-channel sRGB format.
    table[18] = plain(GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    table[19] = plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Codes 20 and 21 keep RGBA internal storage but take bytes in BGRA order, so the driver
    // reorders them on upload.
    table[20] = plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    table[21] = plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE);

    constexpr uint32_t etc[6] = {GL_COMPRESSED_RGB8_ETC2,      GL_COMPRESSED_SRGB8_ETC2,
                                 GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
                                 GL_COMPRESSED_R11_EAC,        GL_COMPRESSED_SIGNED_R11_EAC};
    for (uint32_t i = 0; i < 6; ++i)
        table[54 + i] = block(etc[i]);
    // Relies on the 14 ASTC enums running consecutively from 4x4 in each group. Codes 60..73 are
    // linear and 74..87 are sRGB; i = 13 gives the 12x12 block.
    for (uint32_t i = 0; i < 14; ++i)
    {
        table[60 + i] = block(GL_COMPRESSED_RGBA_ASTC_4x4_KHR + i);
        table[74 + i] = block(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR + i);
    }
    table[88] = block(GL_COMPRESSED_RED_RGTC1);
    table[89] = block(GL_COMPRESSED_SIGNED_RED_RGTC1);
    table[90] = block(GL_COMPRESSED_RGBA_BPTC_UNORM);
    table[91] = block(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM);

    // 92 and 93 stay empty; the run-time codes: the window's colour format and 32-bit float depth.
    table[94] = plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Both run-time codes use 4 bytes per texel, which levelByteSize counts directly.
    table[95] = plain(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    return table;
}

constexpr std::array<GLPixelFormat, gfx::PixelFormatCount> formatTable = buildTable();
constexpr GLPixelFormat noFormat{};

} // namespace

const GLPixelFormat& glPixelFormat(uint32_t code)
{
    // Any code at or past the table's size returns the empty noFormat entry.
    return code < formatTable.size() ? formatTable[code] : noFormat;
}

// Array and cube-array targets are chosen by layer count. Image1D with 1 layer gives GL_TEXTURE_1D
// and with 2 gives GL_TEXTURE_1D_ARRAY. Cube with 6 gives GL_TEXTURE_CUBE_MAP and with 12 gives
// GL_TEXTURE_CUBE_MAP_ARRAY. Every other kind is treated as 2D.
uint32_t textureTarget(uint32_t kind, uint32_t layers)
{
    switch (kind)
    {
    case gfx::ImageKind::Image1D:
        return layers >= 2 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
    case gfx::ImageKind::Image3D:
        return GL_TEXTURE_3D;
    case gfx::ImageKind::Cube:
        return layers > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
    default:
        return layers >= 2 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    }
}

uint32_t textureTarget(const gfx::Image& image)
{
    return textureTarget(image.kind, image.layers);
}

// True for targets whose layers or slices are addressed as a third coordinate. GL_TEXTURE_1D_ARRAY
// and GL_TEXTURE_CUBE_MAP are not among them.
bool isThreeDimensionalTarget(uint32_t target)
{
    return target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}

// The two run-time codes are computed here as 4 bytes per texel; 256 x 256 x 1 gives 262144. Other
// codes go to gfx::textureLevelSize, and 0 is returned when it has no value.
uint64_t levelByteSize(uint32_t code, uint64_t width, uint64_t height, uint64_t depth)
{
    if (code == gfx::PixelFormat::Presented || code == gfx::PixelFormat::Depth)
        return width * height * depth * 4; // GL_SRGB8_ALPHA8 and GL_DEPTH_COMPONENT32F
    return gfx::textureLevelSize(code, width, height, depth).value_or(0);
}

// compareOp 0..6 map in order from GL_NEVER to GL_GEQUAL. Any value of 7 or more gives GL_ALWAYS.
uint32_t compareFunction(uint32_t compareOp)
{
    constexpr uint32_t functions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return compareOp < 7 ? functions[compareOp] : GL_ALWAYS;
}

} // namespace glutil
