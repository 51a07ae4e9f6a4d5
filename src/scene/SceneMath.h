/*
 * Supplies the vector, matrix and quaternion arithmetic that nodes, animation and events build on.
 * A matrix is a plain array of floats, with no state beyond its elements. Multiplication and
 * inversion handle a whole column at once through a four-lane float vector. The quaternion helpers
 * convert between rotations, matrices and Euler angles, and blend two rotations. Every function is
 * inline and keeps no state.
 */
#pragma once

// Single-precision vectors, column-major matrices acting on column vectors (A * B applies B first),
// and the quaternion helpers used by the scene, the renderer and the overlay.

#include "scene/Quaternion.h"

#include <cmath>
#include <cstdint>

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Element (row r, column c) at index 3c + r.
struct Mat3
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float operator()(int r, int c) const { return m[3 * c + r]; }
};

// Element (row r, column c) at index 4c + r; translation in 12, 13, 14. Identity by default.
struct alignas(16) Mat4
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

// Half-angle products give x (roll) applied first, then y, then z, that is Rz·Ry·Rx. For example,
// e = (0, 0, π/2) gives cx = cy = 1 and sx = sy = 0, so q = (0, 0, sin π/4, cos π/4).
inline Quaternion Quaternion::fromEulerAngles(const Vec3& e)
{
    const float cx = std::cos(e.x * 0.5f), sx = std::sin(e.x * 0.5f);
    const float cy = std::cos(e.y * 0.5f), sy = std::sin(e.y * 0.5f);
    const float cz = std::cos(e.z * 0.5f), sz = std::sin(e.z * 0.5f);
    Quaternion q;
    q.x = sx * cy * cz - cx * sy * sz;
    q.y = cx * sy * cz + sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    q.w = cx * cy * cz + sx * sy * sz;
    return q;
}

namespace math
{

// 1 - FLT_EPSILON: dot products at or above this count as parallel.
inline constexpr float kNearlyOne = 1.0f - 1.1920929e-7f;

using Lanes = float __attribute__((vector_size(16)));

// Lanes is a compiler vector of four floats. Its +, * and / act lane by lane, and a scalar operand
// is spread over all four lanes.
inline Lanes loadColumn(const Mat4& a, int c)
{
    return Lanes{a.m[4 * c], a.m[4 * c + 1], a.m[4 * c + 2], a.m[4 * c + 3]};
}

inline Mat4 multiply(const Mat4& a, const Mat4& b)
{
    const Lanes a0 = loadColumn(a, 0), a1 = loadColumn(a, 1), a2 = loadColumn(a, 2), a3 = loadColumn(a, 3);
    Mat4 r;
    for (int j = 0; j < 4; ++j)
    {
        // Column j of the product is a's four columns weighted by the entries of b's column j.
        // With a as the identity this returns b's column j unchanged.
        const Lanes col = a0 * b.m[4 * j] + a1 * b.m[4 * j + 1] + a2 * b.m[4 * j + 2] + a3 * b.m[4 * j + 3];
        for (int i = 0; i < 4; ++i)
            r.m[4 * j + i] = col[i];
    }
    return r;
}

// General inverse by cofactors; a singular matrix gives non-finite elements.
inline Mat4 inverse(const Mat4& a)
{
    const float* m = a.m;
    Mat4 r;
    float* inv = r.m;
    // Fills inv with the adjugate, the transposed cofactors. Each entry is a signed 3×3 minor of
    // the other rows and columns.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expanding along the first column reuses four of the cofactors already in inv. No extra
    // minors are computed.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // One lane-wise reciprocal, applied to every column, scales the adjugate into the inverse.
    const Lanes scale = Lanes{1.0f, 1.0f, 1.0f, 1.0f} / det;
    for (int c = 0; c < 4; ++c)
    {
        const Lanes col = loadColumn(r, c) * scale;
        for (int i = 0; i < 4; ++i)
            r.m[4 * c + i] = col[i];
    }
    return r;
}

inline Mat4 transpose(const Mat4& a)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.m[4 * c + row] = a.m[4 * row + c];
    return r;
}

// Right-handed, looking along -Z, depth mapped to -1..1.
inline Mat4 perspective(float fovY, float aspect, float nearPlane, float farPlane)
{
    // For fovY = π/2, f = 1. With aspect 2, m[0] becomes 0.5.
    const float f = 1.0f / std::tan(fovY / 2.0f);
    Mat4 r;
    for (float& e : r.m)
        e = 0.0f;
    r.m[0] = f / aspect;
    r.m[5] = f;
    // With near 1 and far 3, m[10] = −2 and m[14] = −3. A point at z = −1 gives clip z −1 and w 1,
    // so depth −1. At z = −3 it gives 3/3 = +1.
    r.m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    r.m[11] = -1.0f;
    r.m[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return r;
}

// Orthographic projection of the box min..max: x and y to -1..1, z = max.z (the side nearest the
// viewer, who looks along -z) to -1 and z = min.z to +1.
inline Mat4 orthographic(const float min[3], const float max[3])
{
    Mat4 r;
    r.m[0] = 2.0f / (max[0] - min[0]);
    r.m[5] = 2.0f / (max[1] - min[1]);
    // The negative z scale flips depth. With min.z −10 and max.z 0, m[10] = −0.2 and m[14] = −1,
    // so z = 0 maps to −1 and z = −10 maps to +1.
    r.m[10] = -2.0f / (max[2] - min[2]);
    // The offsets centre the box: min.x −2 and max.x 2 give m[0] = 0.5 and m[12] = 0.
    r.m[12] = -(max[0] + min[0]) / (max[0] - min[0]);
    r.m[13] = -(max[1] + min[1]) / (max[1] - min[1]);
    r.m[14] = (max[2] + min[2]) / (max[2] - min[2]);
    return r;
}

// Not normalised here: callers pass unit quaternions.
inline Mat4 matrixFromQuat(const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 r;
    r.m[0] = 1 - 2 * (y * y + z * z);
    // Entries are stored column by column, so m[1] is row 1, column 0. For a 90° turn about z, q =
    // (0, 0, 0.7071, 0.7071), giving m[0] = 0, m[1] = 1 and m[4] = −1. The x axis is carried onto
    // y.
    r.m[1] = 2 * (x * y + w * z);
    r.m[2] = 2 * (x * z - w * y);
    r.m[3] = 0;
    r.m[4] = 2 * (x * y - w * z);
    r.m[5] = 1 - 2 * (x * x + z * z);
    r.m[6] = 2 * (y * z + w * x);
    r.m[7] = 0;
    r.m[8] = 2 * (x * z + w * y);
    r.m[9] = 2 * (y * z - w * x);
    r.m[10] = 1 - 2 * (x * x + y * y);
    r.m[11] = 0;
    r.m[12] = 0;
    r.m[13] = 0;
    r.m[14] = 0;
    r.m[15] = 1;
    return r;
}

inline Quaternion quatFromMatrix(const Mat3& m)
{
    // The trace equals 4w² − 1, and the three other sums equal 4x² − 1, 4y² − 1 and 4z² − 1. The
    // largest marks the component farthest from zero.
    const float fourW = m(0, 0) + m(1, 1) + m(2, 2);
    const float fourX = m(0, 0) - m(1, 1) - m(2, 2);
    const float fourY = m(1, 1) - m(0, 0) - m(2, 2);
    const float fourZ = m(2, 2) - m(0, 0) - m(1, 1);

    int winner = 0;
    float biggest = fourW;
    // The comparisons are strict, so on a tie the earlier candidate (w, then x, then y) is kept.
    if (fourX > biggest)
    {
        biggest = fourX;
        winner = 1;
    }
    if (fourY > biggest)
    {
        biggest = fourY;
        winner = 2;
    }
    if (fourZ > biggest)
    {
        biggest = fourZ;
        winner = 3;
    }

    // sqrt(biggest + 1) / 2 recovers that component's magnitude. mult = 1/(4·big) then divides the
    // off-diagonal sums and differences by the largest component, never a small one. The identity
    // gives fourW = 3, big = 1, q = (0, 0, 0, 1).
    const float big = std::sqrt(biggest + 1.0f) * 0.5f;
    const float mult = 0.25f / big;
    Quaternion q;
    switch (winner)
    {
    case 0:
        // Braced values are in x, y, z, w order, so the winner's slot holds big.
        q = {(m(2, 1) - m(1, 2)) * mult, (m(0, 2) - m(2, 0)) * mult, (m(1, 0) - m(0, 1)) * mult, big};
        break;
    case 1:
        q = {big, (m(1, 0) + m(0, 1)) * mult, (m(0, 2) + m(2, 0)) * mult, (m(2, 1) - m(1, 2)) * mult};
        break;
    case 2:
        q = {(m(1, 0) + m(0, 1)) * mult, big, (m(2, 1) + m(1, 2)) * mult, (m(0, 2) - m(2, 0)) * mult};
        break;
    default:
        q = {(m(0, 2) + m(2, 0)) * mult, (m(2, 1) + m(1, 2)) * mult, big, (m(1, 0) - m(0, 1)) * mult};
        break;
    }
    return q;
}

inline float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float dot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// q / |q|, or the identity for a zero quaternion.
inline Quaternion normalize(const Quaternion& q)
{
    const float length = std::sqrt(dot(q, q));
    if (!(length > 0.0f))
        return Quaternion{};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Shortest rotation turning unit vector a onto unit vector b.
inline Quaternion rotationBetween(const Vec3& a, const Vec3& b)
{
    const float d = dot(a, b);
    // Nearly parallel vectors need no turn and return the identity quaternion.
    if (d >= kNearlyOne)
        return Quaternion{};
    if (d < -kNearlyOne)
    {
        // For opposite vectors any axis perpendicular to a works. z × a is tried first, and x × a
        // is used when a lies along z and that cross product is nearly zero.
        Vec3 axis = cross(Vec3{0.0f, 0.0f, 1.0f}, a);
        if (dot(axis, axis) < 1.1920929e-7f)
            axis = cross(Vec3{1.0f, 0.0f, 0.0f}, a);
        const float length = std::sqrt(dot(axis, axis));
        axis = {axis.x / length, axis.y / length, axis.z / length};
        // Half of pi as a float, so the cosine is a tiny non-zero number.
        const float halfAngle = 1.5707964f;
        const float s = std::sin(halfAngle);
        const float c = std::cos(halfAngle);
        return {axis.x * s, axis.y * s, axis.z * s, c};
    }
    // s = 2cos(θ/2), and |a × b| = sin θ = 2 sin(θ/2) cos(θ/2). Dividing the cross product by s
    // leaves sin(θ/2)·axis, and w = cos(θ/2). For a = x and b = y: s = √2, giving (0, 0, 0.7071,
    // 0.7071).
    const float s = std::sqrt((1.0f + d) * 2.0f);
    const Vec3 c = cross(a, b);
    return {c.x / s, c.y / s, c.z / s, s / 2.0f};
}

// Spherical interpolation along the shorter arc; nearly equal inputs interpolate linearly, unnormalised.
inline Quaternion slerp(const Quaternion& a, Quaternion b, float t)
{
    float d = dot(a, b);
    // q and −q are the same rotation. Flipping b when the dot product is negative makes the blend
    // take the arc of at most 180°.
    if (d < 0.0f)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near d = 1, sin θ approaches zero. The division below would blow up, so this branch blends
    // linearly instead.
    if (d > kNearlyOne)
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    // For d = 0 (θ = 90°) and t = 0.5: wa = wb = sin 45° and s = 1, so the result is an equal
    // blend of a and b.
    const float theta = std::acos(d);
    const float wa = std::sin((1.0f - t) * theta);
    const float wb = std::sin(t * theta);
    const float s = std::sin(theta);
    return {(wa * a.x + wb * b.x) / s, (wa * a.y + wb * b.y) / s, (wa * a.z + wb * b.z) / s,
            (wa * a.w + wb * b.w) / s};
}

inline Quaternion nlerp(const Quaternion& a, const Quaternion& b, float t)
{
    const float u = 1.0f - t;
    // Weighted sum of the components, then normalised. A zero sum comes back as the identity
    // through normalize.
    return normalize({u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w});
}

// Carries directions for a node with world matrix m: m itself under uniform scale, else its inverse
// transposed.
inline Mat4 normalMatrix(const Mat4& m)
{
    // Only the three diagonal entries 0, 5 and 10 are compared. When they are equal the matrix
    // itself is returned; any other case pays for a full inverse and transpose.
    if (m.m[0] == m.m[5] && m.m[5] == m.m[10])
        return m;
    return transpose(inverse(m));
}

inline Vec3 lerp(const Vec3& a, const Vec3& b, float f)
{
    const float u = 1.0f - f;
    return {u * a.x + f * b.x, u * a.y + f * b.y, u * a.z + f * b.z};
}

inline Vec3 translationOf(const Mat4& m)
{
    return {m.m[12], m.m[13], m.m[14]};
}

// m applied to the column vector v.
inline Vec4 transform(const Mat4& m, const Vec4& v)
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

} // namespace math
