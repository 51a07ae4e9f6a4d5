#include "scene/SceneMath.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

constexpr float kTolerance = 1e-6f;

void expectQuat(const Quaternion& actual, const Quaternion& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

Mat3 upperLeft(const Mat4& m)
{
    Mat3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[3 * c + row] = m[4 * c + row];
    return r;
}

Quaternion axisAngle(Vec3 axis, float angle)
{
    return {axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2), axis.z * std::sin(angle / 2),
            std::cos(angle / 2)};
}

} // namespace

// Every branch of the matrix-to-quaternion conversion, and the round trip through matrixFromQuat.
TEST(SceneMath, QuatFromMatrixTakesEachBranch)
{
    struct Case
    {
        const char* name;
        Quaternion rotation;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"identity (w)", Quaternion{}},
        {"small turn about Y (w)", axisAngle({0, 1, 0}, 0.3f)},
        {"pi about X (x)", {1, 0, 0, 0}},
        {"near pi about X (x)", axisAngle({1, 0, 0}, pi - 0.2f)},
        {"near pi about Y (y)", axisAngle({0, 1, 0}, pi - 0.2f)},
        {"near pi about Z (z)", axisAngle({0, 0, 1}, pi - 0.2f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectQuat(math::quatFromMatrix(upperLeft(math::matrixFromQuat(c.rotation))), c.rotation, 2e-6f);
    }

    // Pi about X: the x candidate wins and gives exactly x = 1.
    Mat3 flip;
    flip.m[4] = -1;
    flip.m[8] = -1;
    const Quaternion q = math::quatFromMatrix(flip);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
    // A tie keeps the earlier candidate: with all four equal, w wins.
    Mat3 zero;
    for (float& e : zero.m)
        e = 0;
    expectQuat(math::quatFromMatrix(zero), {0, 0, 0, 0.5f});
}

TEST(SceneMath, RotationBetween)
{
    struct Case
    {
        const char* name;
        Vec3 a, b;
        Quaternion expected;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"same vector", {1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
        {"quarter turn about Z", {1, 0, 0}, {0, 1, 0}, {0, 0, h, h}},
        {"opposite X uses the Z-cross axis", {1, 0, 0}, {-1, 0, 0}, {0, 1, 0, std::cos(1.5707964f)}},
        {"opposite Z falls back to the X-cross axis",
         {0, 0, 1},
         {0, 0, -1},
         {0, -1, 0, std::cos(1.5707964f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectQuat(math::rotationBetween(c.a, c.b), c.expected);
    }
    // The half-angle is the float nearest pi/2, so w is tiny but not zero.
    const Quaternion opposite = math::rotationBetween({0, 0, 1}, {0, 0, -1});
    EXPECT_NE(opposite.w, 0.0f);
    EXPECT_NEAR(opposite.w, -4.371139e-8f, 1e-12f);
}

TEST(SceneMath, SlerpAndNlerp)
{
    const Quaternion q = math::normalize({0.1f, 0.2f, 0.3f, 0.9f});
    const Quaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(t);
        expectQuat(math::slerp(q, minusQ, t), q);
    }

    // Half way between no turn and a quarter turn about Z is an eighth turn.
    const Quaternion quarter = axisAngle({0, 0, 1}, 1.5707964f);
    expectQuat(math::slerp(Quaternion{}, quarter, 0.5f), axisAngle({0, 0, 1}, 0.78539819f));
    expectQuat(math::nlerp(Quaternion{}, quarter, 0.5f), axisAngle({0, 0, 1}, 0.78539819f));
    // nlerp keeps the sign of its inputs; a zero mix falls back to the identity.
    expectQuat(math::nlerp(q, minusQ, 0.5f), Quaternion{});
}

TEST(SceneMath, NormalizeZeroGivesIdentity)
{
    expectQuat(math::normalize({0, 0, 0, 0}), Quaternion{});
    expectQuat(math::normalize({0, 0, 0, 2}), Quaternion{});
}

TEST(SceneMath, MultiplyAppliesRightOperandFirst)
{
    Mat4 translate;
    translate[12] = 5;
    const Mat4 rotate = math::matrixFromQuat(axisAngle({0, 0, 1}, 1.5707964f));
    // Rotate (1, 0, 0) to (0, 1, 0), then move by 5 in x.
    const Vec4 p = math::transform(math::multiply(translate, rotate), {1, 0, 0, 1});
    EXPECT_NEAR(p.x, 5, kTolerance);
    EXPECT_NEAR(p.y, 1, kTolerance);
}

TEST(SceneMath, InverseOfGeneralMatrix)
{
    Mat4 m;
    const float values[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 3, -2, 1, 1};
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    const Mat4 product = math::multiply(m, math::inverse(m));
    const Mat4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], identity[i], 1e-5f) << "element " << i;

    Mat4 singular;
    singular[0] = 0;
    EXPECT_FALSE(std::isfinite(math::inverse(singular)[0]));
}

TEST(SceneMath, PerspectiveElements)
{
    const Mat4 p = math::perspective(1.5707964f, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(p[0], 0.5f, kTolerance);
    EXPECT_NEAR(p[5], 1.0f, kTolerance);
    EXPECT_FLOAT_EQ(p[10], -1.2f);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(p[14], -2.2f);
    EXPECT_EQ(p[15], 0.0f);
    // A point on the near plane lands at depth -1, one on the far plane at +1.
    const Vec4 nearPoint = math::transform(p, {0, 0, -1, 1});
    const Vec4 farPoint = math::transform(p, {0, 0, -11, 1});
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1.0f);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1.0f);
}

TEST(SceneMath, NormalMatrix)
{
    Mat4 uniform;
    uniform[0] = uniform[5] = uniform[10] = 3;
    uniform[12] = 7;
    const Mat4 same = math::normalMatrix(uniform);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(same[i], uniform[i]);

    Mat4 stretched;
    stretched[0] = 2;
    stretched[5] = 4;
    const Mat4 n = math::normalMatrix(stretched);
    EXPECT_FLOAT_EQ(n[0], 0.5f);
    EXPECT_FLOAT_EQ(n[5], 0.25f);
    EXPECT_FLOAT_EQ(n[10], 1.0f);
}

TEST(SceneMath, QuaternionProductAndEulerAngles)
{
    // fromEulerAngles equals qz * qy * qx.
    const Vec3 e{0.3f, -0.7f, 1.1f};
    Quaternion composed = axisAngle({0, 0, 1}, e.z);
    composed *= axisAngle({0, 1, 0}, e.y);
    composed *= axisAngle({1, 0, 0}, e.x);
    expectQuat(Quaternion::fromEulerAngles(e), composed);

    // Squaring in place reads both operands first.
    Quaternion q = axisAngle({0, 1, 0}, 0.5f);
    q *= q;
    expectQuat(q, axisAngle({0, 1, 0}, 1.0f));
}
