#pragma once

// What every decode test measures: the PSNR of a device's decoding of our encoding, against the
// picture that went in, saved as PNGs beside each other for a person to compare.

#include "TestImages.h"
#include "support/PngFile.h"
#include "tools/texturecompress/TextureCompressor.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace texturetest
{

// The qualities every encoder must reach on level 0, RGB (and alpha where the format has it).
constexpr double kPhotoLikeMinimumPsnr = 38.0;
constexpr double kSharpEdgedMinimumPsnr = 32.0;

struct Case
{
    const char* name;
    ts::content::TextureCodec codec;
    bool withAlpha;
    bool photoLike;
};

inline ts::content::RgbaImage caseImage(const Case& c, uint32_t size)
{
    return c.photoLike ? photoLikeImage(size, c.withAlpha) : sharpEdgedImage(size, c.withAlpha);
}

inline std::string picturePath(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "texturecompress";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// Checks level 0 against its threshold. Smaller levels hold several colours in most blocks, where no
// 4 x 4 format keeps the PSNR of level 0 (ASTC's own library included), so each is held to its own
// picture by its mean colour, within 8 per channel. Saves the input and the decoding of level 0.
inline void expectQuality(const Case& c, const std::vector<ts::content::RgbaImage>& chain,
                          const std::vector<ts::content::RgbaImage>& decoded)
{
    ASSERT_EQ(decoded.size(), chain.size());
    const double psnr = ts::content::peakSignalToNoise(chain[0], decoded[0], c.withAlpha);
    EXPECT_GE(psnr, c.photoLike ? kPhotoLikeMinimumPsnr : kSharpEdgedMinimumPsnr) << c.name;
    std::cout << c.name << ": " << psnr << " dB\n";
    for (size_t level = 1; level < chain.size(); ++level)
        for (int channel = 0; channel < (c.withAlpha ? 4 : 3); ++channel)
        {
            double expected = 0, actual = 0;
            for (size_t i = size_t(channel); i < chain[level].texels.size(); i += 4)
            {
                expected += chain[level].texels[i];
                actual += decoded[level].texels[i];
            }
            const double texels = double(chain[level].texels.size() / 4);
            EXPECT_NEAR(actual / texels, expected / texels, 8.0) << c.name << " level " << level << " channel " << channel;
        }
    testsupport::writePng(picturePath(std::string(c.name) + "_input"), chain[0].width, chain[0].height,
                          chain[0].texels);
    testsupport::writePng(picturePath(std::string(c.name) + "_decoded"), decoded[0].width, decoded[0].height,
                          decoded[0].texels);
}

} // namespace texturetest
