/*
 * Builds the formula meshes (box, sphere and plane). Each generator feeds positions, normals and
 * texture coordinates to MeshBuilder, which packs them as eight floats per vertex into a byte
 * buffer and collects triangle indices. finish then moves both buffers into a PackageMesh together
 * with the layout index and the bounding radius. Vertex indices are handed out in call order, so
 * each generator builds its triangles from the order in which it emitted its vertices.
 */
#include "tools/scenebuilder/MeshGenerator.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ts::content
{

namespace
{

class MeshBuilder
{
  public:
    // Returns the new vertex's index, counting from 0 in call order. The eight floats are copied
    // raw in host representation, 32 bytes per vertex.
    uint32_t vertex(const float position[3], const float normal[3], float u, float v)
    {
        const float values[kVertexFloats] = {position[0], position[1], position[2], normal[0],
                                             normal[1],   normal[2],   u,           v};
        const size_t at = m_vertices.size();
        m_vertices.resize(at + sizeof(values));
        std::memcpy(m_vertices.data() + at, values, sizeof(values));
        return m_vertexCount++;
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) { m_indices.insert(m_indices.end(), {a, b, c}); }

    // Moves the buffers out and does not reset the vertex counter, so each builder makes one mesh.
    PackageMesh finish(uint32_t layoutIndex, float radius)
    {
        PackageMesh mesh;
        mesh.header.layoutIndex = layoutIndex;
        mesh.header.radius = radius;
        mesh.vertices = std::move(m_vertices);
        mesh.indices = std::move(m_indices);
        return mesh;
    }

  private:
    std::vector<uint8_t> m_vertices;
    std::vector<uint32_t> m_indices;
    uint32_t m_vertexCount = 0;
};

} // namespace

PackageMesh makeBox(uint32_t layoutIndex)
{
    // Each face: its normal and two edge directions whose cross product is the normal.
    static const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MeshBuilder builder;
    for (const auto& face : faces)
    {
        uint32_t first = 0;
        for (int c = 0; c < 4; ++c)
        {
            float position[3];
            // The face centre is half the normal, plus the corner's ±0.5 offsets along the two
            // edge directions. On face +X, corner (−1, −1) gives 0.5·((1,0,0) + (0,0,1) − (0,1,0))
            // = (0.5, −0.5, 0.5).
            for (int k = 0; k < 3; ++k)
                position[k] = 0.5f * (face[0][k] + corners[c][0] * face[1][k] + corners[c][1] * face[2][k]);
            // Corner (−1, −1) maps to uv (0, 1) and corner (1, 1) to (1, 0), so v runs against the
            // second edge direction.
            const uint32_t index =
                builder.vertex(position, face[0], 0.5f + 0.5f * corners[c][0], 0.5f - 0.5f * corners[c][1]);
            if (c == 0)
                first = index;
        }
        // The corners go round counter-clockwise in the (edge1, edge2) plane, and edge1 × edge2 is
        // the normal, so both triangles wind counter-clockwise seen from outside. Faces share no
        // vertices, so each keeps its own normal: 24 vertices and 12 triangles.
        builder.triangle(first, first + 1, first + 2);
        builder.triangle(first, first + 2, first + 3);
    }
    // The radius is the corner distance, √3/2 ≈ 0.866.
    return builder.finish(layoutIndex, std::sqrt(3.f) * 0.5f);
}

PackageMesh makeSphere(uint32_t layoutIndex, uint32_t rings, uint32_t segments)
{
    MeshBuilder builder;
    const float pi = std::numbers::pi_v<float>;
    // Builds rings + 1 rows of segments + 1 vertices; the seam column and the pole rows are
    // duplicated so that u and v reach exactly 1. For example, 16 rings and 24 segments give 17 ×
    // 25 = 425 vertices.
    for (uint32_t ring = 0; ring <= rings; ++ring)
    {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float polar = v * pi;
        for (uint32_t segment = 0; segment <= segments; ++segment)
        {
            const float u = static_cast<float>(segment) / static_cast<float>(segments);
            const float azimuth = u * 2.f * pi;
            // Polar 0 is +Y; the negated sine term turns azimuth from +X towards −Z, since azimuth
            // π/2 on the equator gives (0, 0, −1).
            const float normal[3] = {std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                     -std::sin(polar) * std::sin(azimuth)};
            const float position[3] = {0.5f * normal[0], 0.5f * normal[1], 0.5f * normal[2]};
            builder.vertex(position, normal, u, v);
        }
    }
    const uint32_t row = segments + 1;
    for (uint32_t ring = 0; ring < rings; ++ring)
        for (uint32_t segment = 0; segment < segments; ++segment)
        {
            // `a` lies in this ring and `b` directly below it in the next ring, so each quad gives
            // two triangles, rings × segments × 2 in total.
            const uint32_t a = ring * row + segment;
            const uint32_t b = a + row;
            builder.triangle(a, b, a + 1);
            builder.triangle(a + 1, b, b + 1);
        }
    return builder.finish(layoutIndex, 0.5f);
}

PackageMesh makePlane(uint32_t layoutIndex, float repeat)
{
    MeshBuilder builder;
    const float up[3] = {0, 1, 0};
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (const auto& corner : corners)
    {
        const float position[3] = {corner[0], 0, corner[1]};
        // u grows with x and v with z; with repeat 10, the first corner (−0.5, 0.5) gets uv (0,
        // 10).
        builder.vertex(position, up, (corner[0] + 0.5f) * repeat, (corner[1] + 0.5f) * repeat);
    }
    builder.triangle(0, 1, 2);
    builder.triangle(0, 2, 3);
    // The radius is the corner distance, √2/2 ≈ 0.707.
    return builder.finish(layoutIndex, std::sqrt(2.f) * 0.5f);
}

} // namespace ts::content
