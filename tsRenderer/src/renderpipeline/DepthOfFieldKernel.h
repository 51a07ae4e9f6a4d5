#pragma once

// The depth of field's sample kernels: a square grid of points mapped onto a disk, or onto a regular
// polygon of the bokeh's corner count, in the texture coordinates of the half-size image. Each
// record holds two 2-D offsets, as the near/far and flood-fill shaders read them.

#include <array>
#include <cstdint>
#include <vector>

using KernelRecord = std::array<float, 4>;

struct DiskPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// (x, y) of the square [-1, 1]^2 onto the unit disk (corners = 0) or onto the polygon of that many
// corners whose edges touch the unit circle's inside, turned by `shaping` radians; `shaping` also
// raises the polygon's radius factor to its power.
DiskPoint squareToDisk(float x, float y, uint32_t corners, float shaping);

// The near/far gather: 8 x 8 grid points, 32 records, scaled by one half-size pixel.
std::vector<KernelRecord> depthOfFieldGatherKernel(uint32_t corners, uint32_t halfWidth, uint32_t halfHeight);
// The flood fill: 4 x 4 grid points, 8 records, scaled by two half-size pixels.
std::vector<KernelRecord> depthOfFieldFloodFillKernel(uint32_t corners, uint32_t halfWidth,
                                                      uint32_t halfHeight);
