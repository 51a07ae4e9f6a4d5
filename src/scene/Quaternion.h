#pragma once

#include <cmath>

struct Vec3;

// Rotation as (x, y, z, w), the scalar part last; (0, 0, 0, 1) is no rotation.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // this := this * rhs (rhs applied first).
    Quaternion& operator*=(const Quaternion& rhs)
    {
        const float x1 = x, y1 = y, z1 = z, w1 = w;
        const float x2 = rhs.x, y2 = rhs.y, z2 = rhs.z, w2 = rhs.w;
        w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
        x = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
        y = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
        z = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
        return *this;
    }

    // Rotations about X, then Y, then Z (qz * qy * qx), angles in radians.
    static Quaternion fromEulerAngles(const Vec3& e);
};
