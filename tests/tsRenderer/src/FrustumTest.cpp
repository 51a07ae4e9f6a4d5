/*
 * Checks three things: plane extraction from a matrix, the sphere-against-planes test with the
 * bitmask culling built on it, and the bound that transformBoundingSphere gives a sphere under a
 * matrix. The sphere and cull cases use the planes that extract gives the identity matrix, which
 * form the unit cube the first test pins down.
 */
#include "Frustum.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

TEST(Frustum, IdentityMatrixGivesTheUnitCubePlanes)
{
    Frustum frustum;
    frustum.extract(Mat4{});
    // right, left, top, bottom, near, far
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1},
                                  {0, 1, 0, 1},  {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(frustum.planes[p][c], expected[p][c]) << "plane " << p << " value " << c;
}

TEST(Frustum, ZeroLengthNormalStaysUnnormalised)
{
    Mat4 m;
    for (float& v : m.m)
        v = 0.0f;
    // A zero normal has no length to divide by, so the test checks that the distance term comes
    // through as 2 and is not scaled into infinity or NaN.
    m.m[15] = 2.0f; // row 3 = (0, 0, 0, 2): every plane is (0, 0, 0, 2)
    Frustum frustum;
    frustum.extract(m);
    EXPECT_FLOAT_EQ(frustum.planes[0][3], 2.0f);
}

TEST(Frustum, SphereAgainstTheUnitCube)
{
    Frustum frustum;
    frustum.extract(Mat4{});
    struct Case
    {
        float sphere[4];
        bool inside;
    } cases[] = {
        {{0, 0, 0, 0.1f}, true},        {{1.5f, 0, 0, 0.6f}, true}, // reaches over the right plane
        {{1.5f, 0, 0, 0.5f}, false},    // distance exactly -r: touching from outside is outside
        {{0, -3, 0, 1.0f}, false},      // below the bottom plane
        {{0, 0, -1.25f, 0.25f}, false}, // touches the far plane from outside
        {{0, 0, 0.9f, 0.0f}, true},
    };
    // In the second case the right plane (-1, 0, 0, 1) gives -1.5 + 1 = -0.5, which is above -0.6,
    // so the sphere counts as inside. With radius 0.5 the same -0.5 equals -r and fails, so the
    // test is strictly greater than -r.
    for (const Case& c : cases)
        EXPECT_EQ(frustum.intersectsSphere(c.sphere), c.inside)
            << c.sphere[0] << ", " << c.sphere[1] << ", " << c.sphere[2] << " r " << c.sphere[3];
}

TEST(Frustum, CullSpheresSetsOrClearsItsBitOnly)
{
    Frustum frustum;
    frustum.extract(Mat4{});
    const float spheres[] = {0, 0, 0, 0.5f, 5, 0, 0, 0.5f};
    uint32_t words[] = {(1u << 30), (1u << 30) | 0x6u};
    // Only the bit in the set mask changes. Sphere 0 lies inside, so word 0 gains 0x2. Sphere 1 at
    // x = 5 lies outside, so word 1 is ANDed with ~0x2 and keeps 0x4 and bit 30.
    frustum.cullSpheres(spheres, 2, words, 0x2u, ~0x2u);
    EXPECT_EQ(words[0], (1u << 30) | 0x2u);
    EXPECT_EQ(words[1], (1u << 30) | 0x4u);
}

TEST(TransformBoundingSphere, RotationAndUniformScaleKeepTheSummedColumnRadius)
{
    const float sphere[4] = {1, 2, 3, 1};
    float out[4];
    transformBoundingSphere(Mat4{}, sphere, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
    // With the identity the columns sum to (1, 1, 1), so the radius of 1 becomes sqrt(3).
    EXPECT_FLOAT_EQ(out[3], std::sqrt(3.0f));

    Mat4 scaled;
    scaled.m[0] = scaled.m[5] = scaled.m[10] = 2.0f;
    scaled.m[12] = 10.0f;
    // Scale 2 and x offset 10 move the center x to 2 × 1 + 10 = 12 and double the summed-column
    // length.
    transformBoundingSphere(scaled, sphere, out);
    EXPECT_FLOAT_EQ(out[0], 12.0f);
    EXPECT_FLOAT_EQ(out[3], 2.0f * std::sqrt(3.0f));
}

TEST(TransformBoundingSphere, EnclosesTheTransformedSphereUnderShear)
{
    // Columns (1, 0, 0) and (-1, 1, 0): their sum is short, yet the map stretches (1, -1, 0) by
    // more than 2.
    Mat4 shear;
    shear.m[4] = -1.0f;
    const float sphere[4] = {0, 0, 0, 1};
    float out[4];
    // The summed column is (0, 1, 0), of length 1. The unit point (inv, -inv, 0) maps to (2·inv,
    // -inv, 0), about 1.58 from the center, so the radius has to exceed that summed length.
    transformBoundingSphere(shear, sphere, out);
    const float inv = 1.0f / std::sqrt(2.0f);
    const float surface[3] = {inv, -inv, 0.0f};
    const float image[3] = {surface[0] - surface[1], surface[1], 0.0f};
    const float distance = std::sqrt(image[0] * image[0] + image[1] * image[1]);
    EXPECT_GE(out[3], distance);
}

} // namespace
