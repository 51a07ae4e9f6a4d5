/*
 * Checks the primitive mesh generators. It covers vertex and index counts in triangle and line
 * mode, and how segment counts that are too small are raised to a minimum. It also covers a few
 * exact vertex positions, and that a generator appends to vectors that already hold a mesh,
 * offsetting its indices past the vertices already there.
 */
#include "PrimitiveMeshes.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using Generator = std::function<void(std::vector<float>&, std::vector<uint32_t>&, bool)>;

// positions counts vertices; the float vector holds three floats for each. The two index counts
// are for triangle mode and line mode.
struct Case
{
    const char* name;
    Generator make;
    size_t positions;
    size_t triangleIndices;
    size_t lineIndices;
};

TEST(PrimitiveMeshes, CountsAndIndexRange)
{
    // For the cylinder, each stack is a centre vertex plus a ring. With 20 segments and 2 stacks
    // that gives 2 × 21 = 42 vertices, and 240 triangle indices: 2 caps × 20 fans × 3, plus 20
    // sides × 2 triangles × 3. A cylinder asked for 1 segment and 0 stacks is raised to 3 × 2,
    // which gives 2 × 4 = 8 vertices.
    const Case cases[] = {
        {"box", [](auto& p, auto& i, bool l) { ts::makeBoxPrimitive(p, i, l); }, 8, 36, 24},
        {"cylinder 20x2",
         [](auto& p, auto& i, bool l) { ts::makeCylinderPrimitive(p, i, 20, 2, 0.5f, 0.5f, 1.0f, l); }, 42,
         240, 120},
        {"cylinder clamps to 3x2",
         [](auto& p, auto& i, bool l) { ts::makeCylinderPrimitive(p, i, 1, 0, 1.0f, 1.0f, 1.0f, l); }, 8, 36,
         18},
        {"sphere 20", [](auto& p, auto& i, bool l) { ts::makeSpherePrimitive(p, i, 20, l); }, 200, 1140, 740},
        {"sphere clamps to 3x3", [](auto& p, auto& i, bool l) { ts::makeSpherePrimitive(p, i, 1, l); }, 9, 36,
         18},
    };
    for (const Case& c : cases)
    {
        for (bool lines : {false, true})
        {
            std::vector<float> positions;
            std::vector<uint32_t> indices;
            c.make(positions, indices, lines);
            SCOPED_TRACE(std::string(c.name) + (lines ? " lines" : " triangles"));
            EXPECT_EQ(positions.size(), c.positions * 3);
            EXPECT_EQ(indices.size(), lines ? c.lineIndices : c.triangleIndices);
            // Every index, in either mode, must name a vertex the generator made.
            for (uint32_t index : indices)
                ASSERT_LT(index, c.positions);
        }
    }
}

TEST(PrimitiveMeshes, CylinderRingsAndSphereRadius)
{
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    // This call uses 4 segments, 2 stacks, radii 1 and 2, and height 4, so the centres sit at y =
    // ±2. Each stack holds 5 vertices, which puts stack 1's centre at vertex 5 and its first ring
    // vertex at vertex 6, with x equal to radius 2.
    ts::makeCylinderPrimitive(positions, indices, 4, 2, 1.0f, 2.0f, 4.0f, false);
    // Stack 0: centre at y = 2 then a ring of radius 1; stack 1 at y = -2 with radius 2.
    EXPECT_FLOAT_EQ(positions[1], 2.0f);
    EXPECT_FLOAT_EQ(positions[3], 1.0f);
    EXPECT_FLOAT_EQ(positions[5 * 3 + 1], -2.0f);
    EXPECT_FLOAT_EQ(positions[6 * 3], 2.0f);
    // The first cap triangle fans from ring vertex 1 to the centre.
    EXPECT_EQ(indices[0], 1u);
    EXPECT_EQ(indices[1], 2u);
    EXPECT_EQ(indices[2], 0u);

    // This reuses the vectors still holding the cylinder. The checks expect the sphere to replace
    // that data, since every vertex must lie at unit length and vertex 0 must be the pole.
    ts::makeSpherePrimitive(positions, indices, 8, false);
    for (size_t v = 0; v < positions.size(); v += 3)
        EXPECT_NEAR(std::hypot(positions[v], positions[v + 1], positions[v + 2]), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(positions[1], 1.0f); // the first ring is the north pole
}

TEST(PrimitiveMeshes, AppendedCylinderIndexesItsOwnVertices)
{
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    ts::makeBoxPrimitive(positions, indices, false);
    // The box leaves 8 vertices and 36 indices. The cylinder's 3 × 2 vertices follow, and its
    // first fan triangle, (1, 2, 0), is shifted by 8.
    ts::makeCylinderPrimitive(positions, indices, 3, 2, 1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(positions.size(), (8u + 8u) * 3);
    EXPECT_EQ(indices[36], 8u + 1u);
    EXPECT_EQ(indices[38], 8u);
}

} // namespace
