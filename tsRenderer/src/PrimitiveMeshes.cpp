/*
 * Builds position and index lists for a box, a cylinder and a UV sphere. Positions are flat float
 * triples, so index k addresses floats 3k to 3k+2, and each shape emits either triangles or, with
 * lines set, edge pairs. The box and the sphere replace both lists, while the cylinder appends to
 * them and offsets its indices by the vertices already present.
 */
#include "PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ts
{

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

void append(std::vector<uint32_t>& indices, std::initializer_list<uint32_t> values)
{
    indices.insert(indices.end(), values);
}
} // namespace

void makeBoxPrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, bool lines)
{
    positions = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f,
                 -0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  0.5f, -0.5f, 0.5f,  0.5f};
    // Corners 0-3 form the y=-0.5 face and 4-7 the y=+0.5 face; line mode lists the 12 edges as 24
    // indices, triangle mode the 12 triangles of the 6 faces as 36.
    if (lines)
        indices = {5, 4, 6, 5, 7, 6, 4, 7, 1, 0, 2, 1, 3, 2, 0, 3, 0, 4, 1, 5, 2, 6, 3, 7};
    else
        indices = {5, 6, 7, 7, 4, 5, 3, 2, 1, 1, 0, 3, 0, 1, 5, 5, 4, 0,
                   1, 2, 6, 6, 5, 1, 3, 0, 4, 4, 7, 3, 2, 3, 6, 6, 3, 7};
}

void makeCylinderPrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, uint32_t segments,
                           uint32_t stacks, float topRadius, float bottomRadius, float height, bool lines)
{
    // At least 3 segments and 2 rings, so K - 1 below is never 0.
    const uint32_t S = std::max(segments, 3u);
    const uint32_t K = std::max(stacks, 2u);
    // Indices are relative to the vertices already in the list.
    const uint32_t base = static_cast<uint32_t>(positions.size() / 3);
    // Each ring holds a centre vertex followed by S rim vertices, so ring k starts at base +
    // k*(S+1). With S=4, K=2 and an empty list, the rings start at 0 and 5, 10 vertices in all.
    auto B = [base, S](uint32_t k) { return base + k * (S + 1); };

    for (uint32_t k = 0; k < K; ++k)
    {
        // t runs from 0 at the top ring to 1 at the bottom one, interpolating the radius linearly.
        const float t = static_cast<float>(k) / static_cast<float>(K - 1);
        const float y = height / 2.0f - static_cast<float>(k) * height / static_cast<float>(K - 1);
        const float radius = topRadius + (bottomRadius - topRadius) * t;
        positions.insert(positions.end(), {0.0f, y, 0.0f});
        for (uint32_t s = 0; s < S; ++s)
        {
            const float a = static_cast<float>(s) / static_cast<float>(S) * kTwoPi;
            positions.insert(positions.end(), {std::cos(a) * radius, y, std::sin(a) * radius});
        }
    }

    if (lines)
    {
        for (uint32_t k = 0; k + 1 < K; ++k)
        {
            const uint32_t t = B(k) + 1, d = B(k + 1) + 1;
            for (uint32_t u = 1; u <= S; ++u)
                append(indices, {t + u - 1, t + (u % S), d + u - 1, d + (u % S), t + u - 1, d + u - 1});
        }
        return;
    }
    for (uint32_t k = 0; k < K; ++k)
    {
        for (uint32_t u = 1; u <= S; ++u)
            append(indices, {B(k) + u, B(k) + 1 + (u % S), B(k)});
    }
    for (uint32_t k = 0; k + 1 < K; ++k)
    {
        const uint32_t t = B(k) + 1, d = B(k + 1) + 1;
        for (uint32_t u = 1; u <= S; ++u)
            append(indices, {t + u - 1, d + u - 1, t + (u % S), d + u - 1, d + (u % S), t + (u % S)});
    }
}

void makeSpherePrimitive(std::vector<float>& positions, std::vector<uint32_t>& indices, uint32_t n,
                         bool lines)
{
    const uint32_t R = std::max(n, 3u);
    // R rings from pole to pole with S vertices per ring; n=8 gives 8 rings of 4, 32 vertices.
    const uint32_t S = std::max(n / 2, 3u);
    positions.resize(static_cast<size_t>(R) * S * 3);
    for (uint32_t j = 0; j < R; ++j)
    {
        // theta spans 0 to pi inclusive, so the first and last rings are the poles at y=1 and
        // y=-1, each made of S coincident vertices.
        const float theta = static_cast<float>(j) / static_cast<float>(R - 1) * kPi;
        for (uint32_t i = 0; i < S; ++i)
        {
            const float phi = static_cast<float>(i) / static_cast<float>(S) * kTwoPi;
            // Vertex (ring j, segment i) is at index j*S + i.
            float* p = &positions[(static_cast<size_t>(j) * S + i) * 3];
            p[0] = std::cos(phi) * std::sin(theta);
            p[1] = std::cos(theta);
            p[2] = std::sin(phi) * std::sin(theta);
        }
    }

    indices.clear();
    if (lines)
    {
        // (R-2) ring circles of S edges plus S meridians of R-1 edges, two indices per edge:
        // (4R-6)*S.
        indices.reserve(static_cast<size_t>(4 * R - 6) * S);
        // The collapsed pole rings get no circle.
        for (uint32_t r = 1; r + 1 < R; ++r)
        {
            for (uint32_t k = 1; k <= S; ++k)
                append(indices, {r * S + k - 1, r * S + (k % S)});
        }
        for (uint32_t i = 0; i < S; ++i)
        {
            for (uint32_t k = 0; k + 1 < R; ++k)
                append(indices, {k * S + i, ((k + 1) % R) * S + i});
        }
        return;
    }
    // Two triangles for each of the S quads in each of the R-1 bands: (6R-6)*S indices.
    indices.reserve(static_cast<size_t>(6 * R - 6) * S);
    for (uint32_t j = 0; j + 1 < R; ++j)
    {
        for (uint32_t i = 0; i < S; ++i)
        {
            const uint32_t a = j * S + i;
            // next wraps the last segment to segment 0 to close each band.
            const uint32_t next = (i + 1) % S;
            append(indices, {a, (j + 1) * S + next, a + S, (j + 1) * S + next, a, j * S + next});
        }
    }
}

} // namespace ts
