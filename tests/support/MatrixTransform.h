#pragma once

#include "scene/SceneMath.h"

// A column-major matrix applied to a column vector, for tests that check where points land.
inline Vec4 transform(const Mat4& m, const Vec4& v)
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}
