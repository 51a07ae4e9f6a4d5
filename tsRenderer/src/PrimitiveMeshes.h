#pragma once

#include <cstdint>
#include <vector>

// Positions are three floats each; indices form a triangle list, or a line list when lines is set.
namespace ts
{

// Replaces both lists with the unit box centred at the origin (corners at +-0.5).
void makeBoxPrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, bool lines);
// Appends a cylinder along Y, from +height/2 (top radius) down to -height/2 (bottom radius).
void makeCylinderPrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, uint32_t segments,
                           uint32_t stacks, float topRadius, float bottomRadius, float height, bool lines);
// Replaces both lists with the unit sphere of max(n, 3) rings and max(n / 2, 3) segments.
void makeSpherePrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, uint32_t n,
                         bool lines);

} // namespace ts
