#pragma once

// The benchmark scene's pictures, drawn from formulas: every surface's albedo (alpha for the cut-out
// leaves and the glass). Each is square and tiles.

#include "tools/texturecompress/TextureImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts::content
{

struct SceneTexture
{
    std::string name;
    bool withAlpha;
    float sizeShare; // of the quality's texture size: small pictures need fewer texels
};

// Every texture of the scene, in the package's order.
const std::vector<SceneTexture>& sceneTextures();

// The named texture at `size` texels across.
RgbaImage drawSceneTexture(const std::string& name, uint32_t size);

} // namespace ts::content
