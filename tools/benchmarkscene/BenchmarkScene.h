#pragma once

// The benchmark scene as a package: the city of the description, at one quality, with its textures in
// one compression family. The same description and textures give the high-end and the mobile
// package; the mobile one holds fewer lights and objects and starts its textures one level lower.

#include "loader/AssetPackage.h"
#include "tools/benchmarkscene/SceneDescription.h"
#include "tools/texturecompress/TextureCompressor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts::content
{

// Every scene texture's whole mip chain in one compression family, at the largest size a quality asks for.
struct EncodedSceneTextures
{
    TextureCodec codec = TextureCodec::Bc7;
    uint32_t largestSize = 0;
    struct Texture
    {
        uint32_t width, height, format;
        std::vector<std::vector<uint8_t>> levels;
    };
    std::vector<Texture> textures; // in sceneTextures() order
};

bool encodeSceneTextures(const SceneDescription& description, TextureCodec codec, const std::string& cacheFolder,
                         EncodedSceneTextures* out, std::string* error);

// The package of one quality: scene, textures, the scene's effects and every routine's effects (held
// to their SPIR-V from `shaderFolder`). False with the reason in `error`.
bool buildBenchmarkScene(const SceneDescription& description, const std::string& quality,
                         const EncodedSceneTextures& textures, const std::string& shaderFolder, AssetPackage* package,
                         std::string* error);

// The frame the work-group probe measures at: a view over the plaza's lights.
constexpr uint32_t kManyLightsFrame = 2100;

} // namespace ts::content
