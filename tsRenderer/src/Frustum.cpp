#include "Frustum.h"

#include <algorithm>
#include <cmath>

void Frustum::extract(const Mat4& viewProjection)
{
    const float* m = viewProjection.m;
    auto row = [m](int i, int c) { return m[4 * c + i]; };
    // Plane k is row3 + sign * row(axis).
    static const int axes[6] = {0, 0, 1, 1, 2, 2};
    static const float signs[6] = {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    for (int k = 0; k < 6; ++k)
    {
        float* plane = planes[k];
        for (int c = 0; c < 4; ++c)
            plane[c] = row(3, c) + signs[k] * row(axes[k], c);
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length != 0.0f)
        {
            for (int c = 0; c < 4; ++c)
                plane[c] /= length;
        }
    }
}

bool Frustum::intersectsSphere(const float sphere[4]) const
{
    for (const float* plane : planes)
    {
        const float distance = plane[0] * sphere[0] + plane[1] * sphere[1] + plane[2] * sphere[2] + plane[3];
        if (!(distance > -sphere[3]))
            return false;
    }
    return true;
}

void Frustum::cullSpheres(const float* spheres, uint64_t count, uint32_t* words, uint32_t setMask,
                          uint32_t clearMask) const
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (intersectsSphere(spheres + 4 * i))
            words[i] |= setMask;
        else
            words[i] &= clearMask;
    }
}

void transformBoundingSphere(const Mat4& matrix, const float sphere[4], float out[4])
{
    const float* m = matrix.m;
    float centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = m[i] * sphere[0] + m[4 + i] * sphere[1] + m[8 + i] * sphere[2] + m[12 + i];
    // sqrt(3) times the longest column bounds the largest stretch of any linear map, so the sphere
    // stays enclosing under shear and non-uniform scale; for rotations and uniform scales this is
    // the same value as the length of the summed columns.
    float longest = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        const float* column = m + 4 * c;
        longest = std::max(longest,
                           std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]));
    }
    out[0] = centre[0];
    out[1] = centre[1];
    out[2] = centre[2];
    out[3] = sphere[3] * std::sqrt(3.0f) * longest;
}
