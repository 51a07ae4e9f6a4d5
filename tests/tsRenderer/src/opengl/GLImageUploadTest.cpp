#include "GLTestContext.h"
#include "gfx/Gfx.h"
#include "ImageData.h"
#include "gfx/PixelFormat.h"
#include "opengl/GLFormats.h"
#include "support/PngFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sstream>

namespace
{

const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new gltest::DisplayEnvironment);

using gltest::GLContextTest;

// Bytes of one level whose texels survive any faithful round trip: finite half and single floats,
// no most-negative signed-normalised values (which read back as their neighbour).
std::vector<uint8_t> levelBytes(uint32_t code, uint64_t size, uint32_t seed)
{
    const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(code);
    std::vector<uint8_t> bytes(size);
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 37 + seed * 11 + code);
    if (info.compression != gfx::Compression::None)
        return bytes;
    if (code == gfx::PixelFormat::Depth || info.numeric == gfx::NumericType::Float)
    {
        if (info.bitsPerComponent == 16)
            for (uint64_t i = 0; i + 1 < size; i += 2)
                bytes[i + 1] = uint8_t(0x3C | (bytes[i + 1] & 0x83)); // exponent 15: a value in +-[1, 2)
        else
            for (uint64_t i = 0; i + 3 < size; i += 4)
            {
                const float value =
                    code == gfx::PixelFormat::Depth ? float(i % 97) / 97.0f : float(i) * 0.125f - 3.0f;
                std::memcpy(&bytes[i], &value, 4);
            }
    }
    if (info.numeric == gfx::NumericType::Snorm)
    {
        const uint32_t width = info.bitsPerComponent / 8;
        for (uint64_t i = width - 1; i < size; i += width)
            if (bytes[i] == 0x80 && (width == 1 || bytes[i - 1] == 0))
                bytes[i] = 0x81;
    }
    return bytes;
}

// Level `level` of the image (every layer) as the driver holds it, in the upload's layout.
std::vector<uint8_t> readLevel(const gfx::Image& image, uint32_t level, uint32_t target, uint64_t bytes)
{
    const glutil::GLPixelFormat& format = glutil::glPixelFormat(image.format);
    std::vector<uint8_t> out(bytes);
    gl.BindTexture(glutil::textureTarget(image), image.name);
    if (format.compressed)
        gl.GetCompressedTexImage(target, GLint(level), out.data());
    else
        gl.GetTexImage(target, GLint(level), format.format, format.type, out.data());
    return out;
}

struct Level
{
    std::vector<std::unique_ptr<ImageData>> owned;
    std::vector<const ImageData*> records;

    void add(uint32_t code, uint32_t w, uint32_t h, uint32_t d, std::vector<uint8_t> bytes)
    {
        owned.push_back(std::make_unique<ImageData>(bytes.data(), bytes.size(), w, h, d, code));
        records.push_back(owned.back().get());
    }
};

} // namespace

// Every code the driver can hold uploads and reads back byte for byte (compressed codes as their
// blocks); the rest are refused with an Error line and get no texture.
TEST_F(GLContextTest, EveryPixelFormatRoundTripsOrIsRefused)
{
    std::ostringstream refused;
    uint32_t roundTripped = 0;
    for (uint32_t code = 0; code < gfx::PixelFormatCount; ++code)
    {
        SCOPED_TRACE("pixel format " + std::to_string(code));
        const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(code);
        // Two blocks by two for compressed codes, 6 x 4 texels (rows of odd byte counts) otherwise.
        const uint32_t w = info.compression != gfx::Compression::None ? 2 * info.blockWidth : 6;
        const uint32_t h = info.compression != gfx::Compression::None ? 2 * info.blockHeight : 4;
        gfx::Image* image =
            device().createImage(gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled, code, w, h, 1, 1, 1);
        gfx::MemoryBlock* block = device().allocateMemory(0, nullptr, 1, &image);
        if (!device().isFormatSupported(code))
        {
            EXPECT_EQ(image->name, 0u);
            refused << code << " ";
        }
        else
        {
            const uint64_t size = glutil::levelByteSize(code, w, h, 1);
            ASSERT_GT(size, 0u);
            Level level;
            level.add(code, w, h, 1, levelBytes(code, size, 0));
            device().uploadImage(image, 1, 1, level.records.data());
            const std::vector<uint8_t> expected(level.owned[0]->pixels.get(),
                                                level.owned[0]->pixels.get() + size);
            EXPECT_EQ(readLevel(*image, 0, GL_TEXTURE_2D, size), expected);
            ++roundTripped;
        }
        device().freeMemory(block);
        device().destroyImage(image);
    }
    std::cout << "refused pixel formats: " << refused.str() << "\n";
    // Without the one- and two-channel sRGB codes and the unused 92 and 93 every code is one the
    // OpenGL 4.3 core profile knows; llvmpipe may still lack some compressed families.
    EXPECT_GE(roundTripped, 60u);
    for (uint32_t code : {16u, 17u, 92u, 93u})
        EXPECT_FALSE(device().isFormatSupported(code));
}

// llvmpipe samples the three compressions of the benchmark packages (BC7, ETC2 with EAC, ASTC 4x4), so
// the OpenGL runner's start takes every package; unknown codes cannot be sampled.
TEST_F(GLContextTest, LlvmpipeSamplesEveryCompressionOfTheBenchmarkPackages)
{
    using namespace gfx::PixelFormat;
    for (uint32_t code : {Bc7Unorm, Bc7Srgb, Etc2RgbUnorm, Etc2RgbSrgb, Etc2RgbaUnorm, Etc2RgbaSrgb, EacR11Unorm,
                          Astc4x4Unorm, Astc4x4Srgb, R8G8B8A8Unorm})
        EXPECT_TRUE(gfx::canSampleFormat(&device(), code)) << "pixel format " << code;
    for (uint32_t code : {92u, 93u, 200u})
        EXPECT_FALSE(gfx::canSampleFormat(&device(), code)) << "pixel format " << code;
}

// Mip chains, cube faces and layered images: every level, face and layer holds its own record.
TEST_F(GLContextTest, MipChainsCubesAndLayersHoldEachRecord)
{
    struct Case
    {
        const char* name;
        uint32_t kind, format, size, layers, mips;
    } cases[] = {
        {"2D mip chain", gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm, 16, 1, 5},
        {"cube", gfx::ImageKind::Cube, gfx::PixelFormat::R8G8B8A8Unorm, 8, 6, 2},
        {"2D array", gfx::ImageKind::Image2D, gfx::PixelFormat::R16G16Float, 8, 3, 2},
        {"compressed mip chain", gfx::ImageKind::Image2D, gfx::PixelFormat::Bc7Unorm, 16, 1, 3},
        {"compressed cube", gfx::ImageKind::Cube, gfx::PixelFormat::Etc2RgbaUnorm, 8, 6, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!device().isFormatSupported(c.format))
            continue;
        gfx::Image* image = device().createImage(c.kind, gfx::ImageUsage::Sampled, c.format, c.size, c.size,
                                                 1, c.layers, c.mips);
        gfx::MemoryBlock* block = device().allocateMemory(0, nullptr, 1, &image);
        Level upload;
        for (uint32_t m = 0; m < c.mips; ++m)
        {
            const uint32_t s = std::max(c.size >> m, 1u);
            for (uint32_t l = 0; l < c.layers; ++l)
                upload.add(c.format, s, s, 1,
                           levelBytes(c.format, glutil::levelByteSize(c.format, s, s, 1), m * 8 + l));
        }
        device().uploadImage(image, c.mips, c.layers, upload.records.data());

        const uint32_t target = glutil::textureTarget(*image);
        for (uint32_t m = 0; m < c.mips; ++m)
        {
            const uint32_t s = std::max(c.size >> m, 1u);
            const uint64_t levelSize = glutil::levelByteSize(c.format, s, s, 1);
            if (target == GL_TEXTURE_CUBE_MAP)
            {
                for (uint32_t face = 0; face < 6; ++face)
                {
                    const ImageData& record = *upload.records[m * 6 + face];
                    EXPECT_EQ(readLevel(*image, m, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, levelSize),
                              std::vector<uint8_t>(record.pixels.get(), record.pixels.get() + levelSize))
                        << "level " << m << " face " << face;
                }
                continue;
            }
            std::vector<uint8_t> expected;
            for (uint32_t l = 0; l < c.layers; ++l)
            {
                const ImageData& record = *upload.records[m * c.layers + l];
                expected.insert(expected.end(), record.pixels.get(), record.pixels.get() + levelSize);
            }
            EXPECT_EQ(readLevel(*image, m, target, levelSize * c.layers), expected) << "level " << m;
        }
        device().freeMemory(block);
        device().destroyImage(image);
    }
}

// A picture to look at: four mip levels of a gradient, each level's upload read back and laid side by
// side (level 0 at the left); the smaller levels are the same picture at half the size.
TEST_F(GLContextTest, MipLevelsReadBackAsUploaded)
{
    constexpr uint32_t size = 32;
    gfx::Image* image = device().createImage(gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled,
                                             gfx::PixelFormat::R8G8B8A8Unorm, size, size, 1, 1, 4);
    gfx::MemoryBlock* block = device().allocateMemory(0, nullptr, 1, &image);
    Level upload;
    for (uint32_t m = 0; m < 4; ++m)
    {
        const uint32_t s = size >> m;
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x)
                pixels.insert(pixels.end(),
                              {uint8_t(x * 255 / (s - 1)), uint8_t(y * 255 / (s - 1)), uint8_t(m * 80), 255});
        upload.add(image->format, s, s, 1, pixels);
    }
    device().uploadImage(image, 4, 1, upload.records.data());

    std::vector<uint8_t> sheet(size * 2 * size * 4, 0);
    uint32_t left = 0;
    for (uint32_t m = 0; m < 4; ++m)
    {
        const uint32_t s = size >> m;
        const std::vector<uint8_t> level = readLevel(*image, m, GL_TEXTURE_2D, uint64_t(s) * s * 4);
        EXPECT_EQ(level, std::vector<uint8_t>(upload.owned[m]->pixels.get(),
                                              upload.owned[m]->pixels.get() + level.size()));
        for (uint32_t y = 0; y < s; ++y)
            std::memcpy(&sheet[(size_t(y) * size * 2 + left) * 4], &level[size_t(y) * s * 4], size_t(s) * 4);
        left += s;
    }
    EXPECT_TRUE(testsupport::writePng(gltest::picturePath("mip-levels"), size * 2, size, sheet));
    device().freeMemory(block);
    device().destroyImage(image);
}
