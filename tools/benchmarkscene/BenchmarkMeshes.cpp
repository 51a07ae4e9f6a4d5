/*
 * Builds the benchmark's procedural meshes as interleaved vertex bytes and triangle indices,
 * packed into PackageMesh records. Builder appends vertices of eight floats each (position,
 * normal, u, v) and tracks the running vertex count used as the next index. quad adds four
 * vertices and two triangles. finish moves both arrays into a mesh with its bounding sphere,
 * leaving the builder empty. makeSizedBox and makeFoliageCards generate their quads and call
 * finish once.
 */
#include "tools/benchmarkscene/BenchmarkMeshes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace ts::content
{

namespace
{

struct Builder
{
    // Raw bytes, 32 per vertex (eight floats), appended in call order.
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    // Index the next vertex will get; it equals the number of vertices added so far.
    uint32_t count = 0;

    uint32_t vertex(const float p[3], const float n[3], float u, float v)
    {
        const float values[8] = {p[0], p[1], p[2], n[0], n[1], n[2], u, v};
        const size_t at = vertices.size();
        vertices.resize(at + sizeof(values));
        std::memcpy(vertices.data() + at, values, sizeof(values));
        return count++;
    }
    // Corners in counter-clockwise order seen from the side the normal points to.
    void quad(const float corners[4][3], const float normal[3], const float uv[4][2])
    {
        const uint32_t first = count;
        for (int c = 0; c < 4; ++c)
            vertex(corners[c], normal, uv[c][0], uv[c][1]);
        // Two triangles share the 0–2 diagonal: (0,1,2) and (0,2,3), keeping the corners' winding.
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    PackageMesh finish(uint32_t layoutIndex, Vec3 centre, float radius)
    {
        PackageMesh mesh;
        mesh.header.layoutIndex = layoutIndex;
        mesh.header.centerX = centre.x, mesh.header.centerY = centre.y, mesh.header.centerZ = centre.z;
        mesh.header.radius = radius;
        mesh.vertices = std::move(vertices);
        mesh.indices = std::move(indices);
        return mesh;
    }
};

} // namespace

// Each face centre is 0.5·dims·normal, and its corners are offset by ±half the size along the two
// edge directions. Example, size (4,2,6) on the +X face: corner (-1,-1) gives (2,-1,3), the width
// along −Z is 6 and the height along Y is 2.
PackageMesh makeSizedBox(uint32_t layoutIndex, Vec3 size, float metresPerRepeat)
{
    // Each face: its normal and two edge directions whose cross product is the normal.
    static const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float dims[3] = {size.x, size.y, size.z};
    Builder builder;
    for (const auto& face : faces)
    {
        float width = 0, height = 0;
        for (int k = 0; k < 3; ++k)
        {
            // The absolute edge directions select which dimension the face spans: 6 and 2 in the
            // +X example.
            width += std::fabs(face[1][k]) * dims[k];
            height += std::fabs(face[2][k]) * dims[k];
        }
        float quad[4][3], uv[4][2];
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 3; ++k)
                quad[c][k] = 0.5f * dims[k] * (face[0][k] + corners[c][0] * face[1][k] + corners[c][1] * face[2][k]);
            // u runs 0 at the first edge up to width/metresPerRepeat. With metresPerRepeat 2 on
            // the +X face, u goes from 0 to 3.
            uv[c][0] = (0.5f + 0.5f * corners[c][0]) * width / metresPerRepeat;
            // v is height/metresPerRepeat at the bottom corners and 0 at the top ones, which is
            // why it runs downwards.
            uv[c][1] = (0.5f - 0.5f * corners[c][1]) * height / metresPerRepeat;
        }
        builder.quad(quad, face[0], uv);
    }
    // Half the box's diagonal: for (4,2,6) that is 0.5·√56 ≈ 3.74.
    const float radius = 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
    return builder.finish(layoutIndex, {0, 0, 0}, radius);
}

PackageMesh makeFoliageCards(uint32_t layoutIndex, float width, float height)
{
    Builder builder;
    for (int card = 0; card < 3; ++card)
    {
        // Cards stand at 0°, 60° and 120° around Y.
        const float angle = float(card) * 3.14159265f / 3.f;
        const float dx = std::cos(angle) * width * 0.5f, dz = -std::sin(angle) * width * 0.5f;
        // (sin a, 0, cos a) is perpendicular to the card's half-width vector (cos a, 0, −sin a).
        const float normal[3] = {std::sin(angle), 0, std::cos(angle)};
        const float back[3] = {-normal[0], 0, -normal[2]};
        const float front[4][3] = {{-dx, 0, -dz}, {dx, 0, dz}, {dx, height, dz}, {-dx, height, -dz}};
        const float frontUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        builder.quad(front, normal, frontUv);
        // The back face gets its own four vertices with the corners in mirrored order and a
        // flipped normal, so each side lights correctly. Each cluster therefore has 24 vertices
        // and 36 indices.
        const float reverse[4][3] = {{dx, 0, dz}, {-dx, 0, -dz}, {-dx, height, -dz}, {dx, height, dz}};
        const float reverseUv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
        builder.quad(reverse, back, reverseUv);
    }
    // Half the card's diagonal, measured from the centre at half height.
    const float radius = std::sqrt(width * width * 0.25f + height * height * 0.25f);
    return builder.finish(layoutIndex, {0, height * 0.5f, 0}, radius);
}

} // namespace ts::content
