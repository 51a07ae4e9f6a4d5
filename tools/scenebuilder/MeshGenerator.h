#pragma once

// Meshes made from formulas: interleaved position, normal and texture coordinate (32 bytes a vertex)
// with 32-bit indices and a bounding sphere around the origin.

#include "loader/AssetPackage.h"

#include <cstdint>

namespace ts::content
{

constexpr uint32_t kVertexFloats = 8;

// A cube with edges of length 1, centred on the origin.
PackageMesh makeBox(uint32_t layoutIndex);
// A sphere of radius 0.5 around the origin.
PackageMesh makeSphere(uint32_t layoutIndex, uint32_t rings, uint32_t segments);
// A square of side 1 in the XZ plane facing +Y; the texture repeats `repeat` times along each side.
PackageMesh makePlane(uint32_t layoutIndex, float repeat);

} // namespace ts::content
