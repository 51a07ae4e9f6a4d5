// The format codes are shared with the package files and both back ends, so their meaning is pinned
// here code by code.

#include "gfx/PixelFormat.h"

#include <gtest/gtest.h>
#include <map>

namespace
{

using C = gfx::Compression;
using N = gfx::NumericType;

// One row of the code table: a format code and every field pixelFormatInfo must report for it.
struct Expected
{
    uint32_t code;
    N numeric;
    uint32_t components;
    // Bits per component. It is 0 on every block-compressed row, where only the block size and
    // bytes per block describe the storage.
    uint32_t bits;
    // True only for codes 20 and 21, the two 4-component 8-bit rows in BGRA order.
    bool bgra;
    C compression;
    // Uncompressed rows use a 1×1 block, so bytesPerBlock is the size of one pixel. For example,
    // code 44 has 3 components of 32 bits, which gives 12 bytes.
    uint32_t blockWidth;
    uint32_t blockHeight;
    uint32_t bytesPerBlock;
};

TEST(PixelFormat, EveryStaticCodeHasItsMeaning)
{
    // Codes 0–21 are 8-bit, 22–41 are 16-bit, 42–53 are 32-bit, and 54–91 are block-compressed.
    // Every ASTC row keeps 16 bytes per block whatever its block footprint.
    const Expected table[] = {
        {0, N::Unorm, 1, 8, false, C::None, 1, 1, 1},     {1, N::Unorm, 2, 8, false, C::None, 1, 1, 2},
        {2, N::Unorm, 3, 8, false, C::None, 1, 1, 3},     {3, N::Unorm, 4, 8, false, C::None, 1, 1, 4},
        {4, N::Snorm, 1, 8, false, C::None, 1, 1, 1},     {5, N::Snorm, 2, 8, false, C::None, 1, 1, 2},
        {6, N::Snorm, 3, 8, false, C::None, 1, 1, 3},     {7, N::Snorm, 4, 8, false, C::None, 1, 1, 4},
        {8, N::Uint, 1, 8, false, C::None, 1, 1, 1},      {9, N::Uint, 2, 8, false, C::None, 1, 1, 2},
        {10, N::Uint, 3, 8, false, C::None, 1, 1, 3},     {11, N::Uint, 4, 8, false, C::None, 1, 1, 4},
        {12, N::Sint, 1, 8, false, C::None, 1, 1, 1},     {13, N::Sint, 2, 8, false, C::None, 1, 1, 2},
        {14, N::Sint, 3, 8, false, C::None, 1, 1, 3},     {15, N::Sint, 4, 8, false, C::None, 1, 1, 4},
        {16, N::Srgb, 1, 8, false, C::None, 1, 1, 1},     {17, N::Srgb, 2, 8, false, C::None, 1, 1, 2},
        {18, N::Srgb, 3, 8, false, C::None, 1, 1, 3},     {19, N::Srgb, 4, 8, false, C::None, 1, 1, 4},
        {20, N::Unorm, 4, 8, true, C::None, 1, 1, 4},     {21, N::Srgb, 4, 8, true, C::None, 1, 1, 4},
        {22, N::Unorm, 1, 16, false, C::None, 1, 1, 2},   {23, N::Unorm, 2, 16, false, C::None, 1, 1, 4},
        {24, N::Unorm, 3, 16, false, C::None, 1, 1, 6},   {25, N::Unorm, 4, 16, false, C::None, 1, 1, 8},
        {26, N::Snorm, 1, 16, false, C::None, 1, 1, 2},   {27, N::Snorm, 2, 16, false, C::None, 1, 1, 4},
        {28, N::Snorm, 3, 16, false, C::None, 1, 1, 6},   {29, N::Snorm, 4, 16, false, C::None, 1, 1, 8},
        {30, N::Uint, 1, 16, false, C::None, 1, 1, 2},    {31, N::Uint, 2, 16, false, C::None, 1, 1, 4},
        {32, N::Uint, 3, 16, false, C::None, 1, 1, 6},    {33, N::Uint, 4, 16, false, C::None, 1, 1, 8},
        {34, N::Sint, 1, 16, false, C::None, 1, 1, 2},    {35, N::Sint, 2, 16, false, C::None, 1, 1, 4},
        {36, N::Sint, 3, 16, false, C::None, 1, 1, 6},    {37, N::Sint, 4, 16, false, C::None, 1, 1, 8},
        {38, N::Float, 1, 16, false, C::None, 1, 1, 2},   {39, N::Float, 2, 16, false, C::None, 1, 1, 4},
        {40, N::Float, 3, 16, false, C::None, 1, 1, 6},   {41, N::Float, 4, 16, false, C::None, 1, 1, 8},
        {42, N::Uint, 1, 32, false, C::None, 1, 1, 4},    {43, N::Uint, 2, 32, false, C::None, 1, 1, 8},
        {44, N::Uint, 3, 32, false, C::None, 1, 1, 12},   {45, N::Uint, 4, 32, false, C::None, 1, 1, 16},
        {46, N::Sint, 1, 32, false, C::None, 1, 1, 4},    {47, N::Sint, 2, 32, false, C::None, 1, 1, 8},
        {48, N::Sint, 3, 32, false, C::None, 1, 1, 12},   {49, N::Sint, 4, 32, false, C::None, 1, 1, 16},
        {50, N::Float, 1, 32, false, C::None, 1, 1, 4},   {51, N::Float, 2, 32, false, C::None, 1, 1, 8},
        {52, N::Float, 3, 32, false, C::None, 1, 1, 12},  {53, N::Float, 4, 32, false, C::None, 1, 1, 16},
        {54, N::Unorm, 3, 0, false, C::Etc2, 4, 4, 8},    {55, N::Srgb, 3, 0, false, C::Etc2, 4, 4, 8},
        {56, N::Unorm, 4, 0, false, C::Etc2, 4, 4, 16},   {57, N::Srgb, 4, 0, false, C::Etc2, 4, 4, 16},
        {58, N::Unorm, 1, 0, false, C::Eac, 4, 4, 8},     {59, N::Snorm, 1, 0, false, C::Eac, 4, 4, 8},
        {60, N::Unorm, 4, 0, false, C::Astc, 4, 4, 16},   {61, N::Unorm, 4, 0, false, C::Astc, 5, 4, 16},
        {62, N::Unorm, 4, 0, false, C::Astc, 5, 5, 16},   {63, N::Unorm, 4, 0, false, C::Astc, 6, 5, 16},
        {64, N::Unorm, 4, 0, false, C::Astc, 6, 6, 16},   {65, N::Unorm, 4, 0, false, C::Astc, 8, 5, 16},
        {66, N::Unorm, 4, 0, false, C::Astc, 8, 6, 16},   {67, N::Unorm, 4, 0, false, C::Astc, 8, 8, 16},
        {68, N::Unorm, 4, 0, false, C::Astc, 10, 5, 16},  {69, N::Unorm, 4, 0, false, C::Astc, 10, 6, 16},
        {70, N::Unorm, 4, 0, false, C::Astc, 10, 8, 16},  {71, N::Unorm, 4, 0, false, C::Astc, 10, 10, 16},
        {72, N::Unorm, 4, 0, false, C::Astc, 12, 10, 16}, {73, N::Unorm, 4, 0, false, C::Astc, 12, 12, 16},
        {74, N::Srgb, 4, 0, false, C::Astc, 4, 4, 16},    {75, N::Srgb, 4, 0, false, C::Astc, 5, 4, 16},
        {76, N::Srgb, 4, 0, false, C::Astc, 5, 5, 16},    {77, N::Srgb, 4, 0, false, C::Astc, 6, 5, 16},
        {78, N::Srgb, 4, 0, false, C::Astc, 6, 6, 16},    {79, N::Srgb, 4, 0, false, C::Astc, 8, 5, 16},
        {80, N::Srgb, 4, 0, false, C::Astc, 8, 6, 16},    {81, N::Srgb, 4, 0, false, C::Astc, 8, 8, 16},
        {82, N::Srgb, 4, 0, false, C::Astc, 10, 5, 16},   {83, N::Srgb, 4, 0, false, C::Astc, 10, 6, 16},
        {84, N::Srgb, 4, 0, false, C::Astc, 10, 8, 16},   {85, N::Srgb, 4, 0, false, C::Astc, 10, 10, 16},
        {86, N::Srgb, 4, 0, false, C::Astc, 12, 10, 16},  {87, N::Srgb, 4, 0, false, C::Astc, 12, 12, 16},
        {88, N::Unorm, 1, 0, false, C::Bc4, 4, 4, 8},     {89, N::Snorm, 1, 0, false, C::Bc4, 4, 4, 8},
        {90, N::Unorm, 4, 0, false, C::Bc7, 4, 4, 16},    {91, N::Srgb, 4, 0, false, C::Bc7, 4, 4, 16},
    };
    // The rows list codes 0 to 91 once each. This count makes a dropped or extra row fail the
    // build instead of silently going untested.
    static_assert(std::size(table) == 92);
    for (const Expected& e : table)
    {
        // Names the code in any failure raised during this iteration.
        SCOPED_TRACE(e.code);
        const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(e.code);
        // Every static code must be defined and fixed at build time. Only Presented and Depth are
        // chosen at run time, and those are checked in the next test.
        EXPECT_TRUE(info.defined);
        EXPECT_FALSE(info.chosenAtRunTime);
        EXPECT_EQ(info.numeric, e.numeric);
        EXPECT_EQ(info.components, e.components);
        EXPECT_EQ(info.bitsPerComponent, e.bits);
        EXPECT_EQ(info.bgra, e.bgra);
        EXPECT_EQ(info.compression, e.compression);
        EXPECT_EQ(info.blockWidth, e.blockWidth);
        EXPECT_EQ(info.blockHeight, e.blockHeight);
        EXPECT_EQ(info.bytesPerBlock, e.bytesPerBlock);
    }
}

TEST(PixelFormat, RunTimeAndUnusedCodes)
{
    // Only the run-time flag is checked for these two. Their other fields are not pinned here.
    EXPECT_TRUE(gfx::pixelFormatInfo(gfx::PixelFormat::Presented).chosenAtRunTime);
    EXPECT_TRUE(gfx::pixelFormatInfo(gfx::PixelFormat::Depth).chosenAtRunTime);
    // 92 and 93 lie just past the last static code, and 1000 and ~0u probe large values. Each must
    // be undefined and must have no vertex size.
    for (uint32_t code : {92u, 93u, 96u, 1000u, ~0u})
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(gfx::pixelFormatInfo(code).defined);
        EXPECT_EQ(gfx::vertexFormatSize(code), 0u);
    }
}

TEST(PixelFormat, VertexSizesOnlyForTheAcceptedCodes)
{
    // Maps each code that may serve as a vertex attribute to its size in bytes. 8-bit RGBA Unorm
    // and Snorm (3, 7) take 4 bytes. The 32-bit Uint, Sint and Float rows take 4 bytes per
    // component, so code 52, with 3 floats, takes 12.
    const std::map<uint32_t, uint32_t> accepted = {
        {3, 4},  {7, 4},   {42, 4},  {46, 4},  {50, 4},  {43, 8},  {47, 8},
        {51, 8}, {44, 12}, {48, 12}, {52, 12}, {45, 16}, {49, 16}, {53, 16},
    };
    // Scanning 0–99 makes every code outside the map report 0. That includes the 16-bit rows, the
    // compressed rows and the undefined codes.
    for (uint32_t code = 0; code < 100; ++code)
    {
        SCOPED_TRACE(code);
        const auto found = accepted.find(code);
        // A missing entry means the code is refused as a vertex format, which shows as a size of
        // 0.
        EXPECT_EQ(gfx::vertexFormatSize(code), found == accepted.end() ? 0u : found->second);
    }
}

} // namespace
