/*
 * Each row gets a leading filter byte, then the rows are wrapped in a zlib stream of stored
 * deflate blocks ending in an Adler-32 checksum. The PNG signature, IHDR, IDAT and IEND chunks are
 * framed with length and CRC, and the whole file is built in memory before one write.
 */
#pragma once

// Writes RGBA8 pixels as a PNG (stored, uncompressed deflate blocks), so that tests can save what
// they drew under the build folder for a person to look at.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport
{

// Bitwise reflected CRC-32 as PNG uses it; callers start from the default and invert the result
// themselves.
inline uint32_t pngCrc(const uint8_t* data, size_t size, uint32_t crc = 0xffffffffu)
{
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// False when the file cannot be written.
inline bool writePng(const std::string& path, uint32_t width, uint32_t height,
                     const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> raw; // one filter byte (none) per row, then the row
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        // rgba must hold at least width * height * 4 bytes; nothing here checks it.
        raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // Stored blocks hold at most 65535 bytes: 200000 raw bytes become 65535, 65535, 65535 and
    // 3395, and only the last is marked final.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535)
    {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + length >= raw.size() ? 1 : 0);
        // LEN little-endian, then NLEN, its ones' complement.
        zlib.push_back(length & 0xff);
        zlib.push_back(length >> 8);
        zlib.push_back(~length & 0xff);
        zlib.push_back((~length >> 8) & 0xff);
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
        if (raw.empty())
            break;
    }
    // Adler-32 of the uncompressed bytes, appended big-endian.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        zlib.push_back(static_cast<uint8_t>(adler >> shift));

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto put32 = [](std::vector<uint8_t>& out, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data)
    {
        put32(file, static_cast<uint32_t>(data.size()));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        // The CRC covers the type and data, not the length field.
        put32(file, pngCrc(file.data() + start, file.size() - start) ^ 0xffffffffu);
    };
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    chunk("IHDR", header);
    chunk("IDAT", zlib);
    chunk("IEND", {});

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // The file is closed even when the write fell short.
    return std::fclose(out) == 0 && written;
}

} // namespace testsupport
