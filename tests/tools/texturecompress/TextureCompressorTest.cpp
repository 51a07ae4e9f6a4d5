/*
 * Tests the mip chain builder and the block compressor. makeMipChain halves each side per level
 * down to one texel, averaging 2 x 2 texels. compressChain turns every level into a buffer of
 * whole 4 x 4 blocks. Given a cache folder, compressChain stores each encoding there keyed by its
 * input and reuses a stored file of the right size. The pictures come from TestImages.h.
 */
#include "TestImages.h"
#include "support/TemporaryFolder.h"
#include "tools/texturecompress/TextureCompressor.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

using ts::content::RgbaImage;
using ts::content::TextureCodec;

TEST(MipChain, HalvesEachSideDownToOneTexelAndAveragesTwoByTwo)
{
    // Byte i holds i * 3, so the four channel-0 texels of the first 2 x 2 square sit at offsets 0,
    // 4, 32 and 36, with values 0, 12, 96 and 108. Their sum is 216; adding 2 to round and
    // dividing by 4 gives 54.
    RgbaImage image{8, 2, std::vector<uint8_t>(8 * 2 * 4)};
    for (size_t i = 0; i < image.texels.size(); ++i)
        image.texels[i] = uint8_t(i * 3);
    const std::vector<RgbaImage> chain = ts::content::makeMipChain(image);
    // A side that reaches 1 stays 1 while the other keeps halving, so the longer side of 8 gives
    // log2(8) + 1 = 4 levels.
    ASSERT_EQ(chain.size(), 4u);
    const uint32_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (size_t m = 0; m < chain.size(); ++m)
    {
        EXPECT_EQ(chain[m].width, sizes[m][0]);
        EXPECT_EQ(chain[m].height, sizes[m][1]);
        EXPECT_EQ(chain[m].texels.size(), size_t(sizes[m][0]) * sizes[m][1] * 4);
    }
    // Texel (0, 0) of level 1 averages texels (0..1, 0..1) of level 0, channel by channel.
    const uint32_t expected = (0u + 12u + 96u + 108u + 2u) / 4u;
    EXPECT_EQ(chain[1].texels[0], expected);
}

TEST(TextureCompressor, EveryLevelHasItsFormatsBlockCountIncludingLevelsBelowOneBlock)
{
    const std::vector<RgbaImage> chain = ts::content::makeMipChain(texturetest::photoLikeImage(32));
    struct
    {
        TextureCodec codec;
        bool alpha;
        uint32_t format;
        size_t blockBytes;
    } cases[] = {{TextureCodec::Bc7, false, 90, 16},
                 {TextureCodec::Etc2, false, 54, 8},
                 {TextureCodec::Etc2, true, 56, 16},
                 {TextureCodec::Astc, true, 60, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ts::content::codecName(c.codec));
        EXPECT_EQ(ts::content::codecFormat(c.codec, c.alpha), c.format);
        std::vector<std::vector<uint8_t>> levels;
        std::string error;
        ASSERT_TRUE(ts::content::compressChain(chain, c.codec, c.alpha, "", &levels, &error)) << error;
        // The six levels are 32 x 32 down to 1 x 1.
        ASSERT_EQ(levels.size(), 6u); // 32, 16, 8, 4, 2, 1
        // With 4 x 4 blocks, 32 x 32 gives 8 * 8 = 64 blocks, 16 gives 16 and 8 gives 4. Levels 4,
        // 2 and 1 each still take one whole block.
        const size_t blocks[6] = {64, 16, 4, 1, 1, 1};
        for (size_t m = 0; m < levels.size(); ++m)
            EXPECT_EQ(levels[m].size(), blocks[m] * c.blockBytes) << "level " << m;
    }
}

TEST(TextureCompressor, CachedLevelsAreReusedByTheirInputAndChangedInputIsEncodedAgain)
{
    TemporaryFolder cache;
    const std::vector<RgbaImage> chain = {texturetest::sharpEdgedImage(16)};
    std::vector<std::vector<uint8_t>> first, second, third;
    std::string error;
    ASSERT_TRUE(ts::content::compressChain(chain, TextureCodec::Etc2, false, cache.path().string(), &first, &error));
    // One single-level chain leaves exactly one file in the cache folder.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(cache.path()), {}), 1);

    // The cached file stands in for the encoder: overwrite it and the next build takes its bytes.
    const std::filesystem::path cached = std::filesystem::directory_iterator(cache.path())->path();
    // The marker is as long as the real encoding, so it passes the size check and its bytes are
    // returned unchanged.
    std::vector<uint8_t> marker(first[0].size(), 0xAB);
    std::ofstream(cached, std::ios::binary).write(reinterpret_cast<const char*>(marker.data()), std::streamsize(marker.size()));
    ASSERT_TRUE(ts::content::compressChain(chain, TextureCodec::Etc2, false, cache.path().string(), &second, &error));
    EXPECT_EQ(second[0], marker);

    // A cached file of the wrong size is ignored; another input gets its own entry.
    std::ofstream(cached, std::ios::binary | std::ios::trunc).write("x", 1);
    // With the one-byte file rejected, the level is encoded again and must equal the first
    // encoding byte for byte.
    ASSERT_TRUE(ts::content::compressChain(chain, TextureCodec::Etc2, false, cache.path().string(), &third, &error));
    EXPECT_EQ(third[0], first[0]);
    ASSERT_TRUE(ts::content::compressChain({texturetest::photoLikeImage(16)}, TextureCodec::Etc2, false, cache.path().string(),
                                           &third, &error));
    // The second picture adds its own file beside the first.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.path()), {}), 2);
}

} // namespace
