#pragma once

// Meshes of the benchmark scene whose texture coordinates follow their size in metres, so that a
// facade's windows, a street's asphalt or a slab's tiles keep their size on any box.

#include "loader/AssetPackage.h"
#include "scene/SceneMath.h"

#include <cstdint>

namespace ts::content
{

// A box of the given size centred on the origin; its texture repeats every `metresPerRepeat` on
// every face, v running downwards on the side faces.
PackageMesh makeSizedBox(uint32_t layoutIndex, Vec3 size, float metresPerRepeat);

// A foliage card cluster: three vertical quads `width` wide and `height` tall through the vertical
// axis, 60 degrees apart, standing on y = 0, each drawn from both sides.
PackageMesh makeFoliageCards(uint32_t layoutIndex, float width, float height);

} // namespace ts::content
