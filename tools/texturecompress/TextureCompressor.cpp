/*
 * Selects the BC7, ETC2 or ASTC encoder for a mip level and keeps an on-disk cache of encoded
 * levels. A cache file is named by an XXH3 hash of the encoder revision, codec, alpha flag,
 * dimensions and texels, followed by the codec name. compressChain tries each level's cache file
 * first and accepts it only when its length matches the block count. Otherwise it encodes the
 * level, rejects a wrong-sized result and writes the new bytes to the cache atomically.
 */
#include "tools/texturecompress/TextureCompressor.h"

#include "platform/AtomicFile.h"
#include "tools/texturecompress/AstcEncoder.h"
#include "tools/texturecompress/Bc7Encoder.h"
#include "tools/texturecompress/Etc2Encoder.h"

#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ts::content
{

namespace
{

// Raised whenever an encoder's output changes, so that cached levels of the old one are not reused.
constexpr uint32_t kEncoderRevision = 1;

std::string cachePath(const std::string& folder, const RgbaImage& level, TextureCodec codec, bool withAlpha)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    // Width and height are hashed along with the texels, so two levels with the same bytes but a
    // different shape get different names.
    const uint32_t key[5] = {kEncoderRevision, uint32_t(codec), uint32_t(withAlpha), level.width, level.height};
    XXH3_64bits_update(state, key, sizeof(key));
    XXH3_64bits_update(state, level.texels.data(), level.texels.size());
    const unsigned long long hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    char name[40];
    // Sixteen hex digits, a dot and the codec name fit well within the 40-byte buffer.
    std::snprintf(name, sizeof(name), "%016llx.%s", hash, codecName(codec));
    return (std::filesystem::path(folder) / name).string();
}

size_t expectedSize(const RgbaImage& level, TextureCodec codec, bool withAlpha)
{
    const size_t blocks = size_t((level.width + 3) / 4) * ((level.height + 3) / 4);
    // Only ETC2 without alpha uses 8 bytes a block; e.g. a 10 x 6 level has 6 blocks, so 48 bytes,
    // or 96 for every other case.
    return blocks * (codec == TextureCodec::Etc2 && !withAlpha ? 8 : 16);
}

} // namespace

const char* codecName(TextureCodec codec)
{
    switch (codec)
    {
    case TextureCodec::Bc7:
        return "bc7";
    case TextureCodec::Etc2:
        return "etc2";
    case TextureCodec::Astc:
        return "astc";
    }
    return "";
}

uint32_t codecFormat(TextureCodec codec, bool withAlpha)
{
    switch (codec)
    {
    case TextureCodec::Bc7:
        return 90; // Bc7Unorm
    case TextureCodec::Etc2:
        return withAlpha ? 56 : 54; // Etc2RgbaUnorm, Etc2RgbUnorm
    case TextureCodec::Astc:
        return 60; // Astc4x4Unorm
    }
    return 0;
}

std::vector<uint8_t> compressLevel(const RgbaImage& level, TextureCodec codec, bool withAlpha, std::string* error)
{
    switch (codec)
    {
    case TextureCodec::Bc7:
        return encodeBc7(level);
    case TextureCodec::Etc2:
        return encodeEtc2(level, withAlpha);
    case TextureCodec::Astc:
        return encodeAstc4x4(level, error);
    }
    *error = "unknown texture codec";
    // Reached only for a value outside the three enumerators.
    return {};
}

bool compressChain(const std::vector<RgbaImage>& chain, TextureCodec codec, bool withAlpha,
                   const std::string& cacheFolder, std::vector<std::vector<uint8_t>>* levels, std::string* error)
{
    // On failure levels keeps the levels finished so far, so callers must check the result before
    // using it.
    levels->clear();
    if (!cacheFolder.empty())
    {
        std::error_code ignored;
        // Failure to create the folder is ignored; it only means cache reads find nothing and
        // writes do not land.
        std::filesystem::create_directories(cacheFolder, ignored);
    }
    for (const RgbaImage& level : chain)
    {
        const std::string path = cacheFolder.empty() ? std::string() : cachePath(cacheFolder, level, codec, withAlpha);
        if (!path.empty())
        {
            std::ifstream cached(path, std::ios::binary);
            // A missing file gives an empty vector, which fails the size check for any level with
            // at least one block.
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(cached)), std::istreambuf_iterator<char>());
            // Only the length of a cached file is compared; its contents are used as they are.
            if (bytes.size() == expectedSize(level, codec, withAlpha))
            {
                levels->push_back(std::move(bytes));
                continue;
            }
        }
        std::vector<uint8_t> bytes = compressLevel(level, codec, withAlpha, error);
        if (bytes.size() != expectedSize(level, codec, withAlpha))
        {
            // An encoder's own message is kept; the generic one is written only when none was set.
            if (error->empty())
                *error = std::string("the ") + codecName(codec) + " encoder returned a level of the wrong size";
            return false;
        }
        // A cache that cannot be written only costs time on the next build.
        if (!path.empty())
            platform::writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        levels->push_back(std::move(bytes));
    }
    return true;
}

} // namespace ts::content
