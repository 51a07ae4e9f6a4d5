#pragma once

// Screenshots of X windows as xwd writes them (ZPixmap, 32 bits a pixel, TrueColor), read into RGB
// pixels, for the tests that look at what a program put on its window.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport
{

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

// A window's pixels, read from an xwd dump.
struct Screenshot
{
    unsigned width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgb at(unsigned x, unsigned y) const { return pixels[y * width + x]; }
    bool empty() const { return pixels.empty(); }
};

inline uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t offset)
{
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
           bytes[offset + 3];
}

// Reads the ZPixmap dumps xwd writes of a TrueColor window (32 bits a pixel); empty otherwise.
inline Screenshot readXwd(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Screenshot shot;
    if (bytes.size() < 100)
        return shot;
    const uint32_t headerSize = bigEndian(bytes, 0), width = bigEndian(bytes, 16), height = bigEndian(bytes, 20);
    const uint32_t byteOrder = bigEndian(bytes, 28), bitsPerPixel = bigEndian(bytes, 44);
    const uint32_t bytesPerLine = bigEndian(bytes, 48), colours = bigEndian(bytes, 76);
    const uint32_t masks[3] = {bigEndian(bytes, 56), bigEndian(bytes, 60), bigEndian(bytes, 64)};
    const size_t data = size_t{headerSize} + size_t{colours} * 12;
    if (bitsPerPixel != 32 || bytes.size() < data + size_t{bytesPerLine} * height)
        return shot;
    const auto channel = [](uint32_t value, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1u))
            mask >>= 1, ++shift;
        return static_cast<int>((value >> shift) & 0xffu);
    };
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = &bytes[data + size_t{y} * bytesPerLine + size_t{x} * 4];
            const uint32_t value = byteOrder == 0 ? (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
                                                  : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
            shot.pixels[size_t{y} * width + x] = {channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2])};
        }
    return shot;
}

} // namespace testsupport
