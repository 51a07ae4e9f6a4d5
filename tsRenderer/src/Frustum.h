#pragma once

#include "scene/SceneMath.h"

#include <cstdint>

// Six planes (a, b, c, d) in the order right, left, top, bottom, near, far; a point is inside a plane
// when a*x + b*y + c*z + d is positive.
class Frustum
{
  public:
    Frustum() = default;

    // From a column-major view-projection whose depth runs from -1 to 1.
    void extract(const Mat4& viewProjection);
    bool intersectsSphere(const float sphere[4]) const;
    // Sphere i is the four floats at spheres + 4i; word i gets setMask ORed in when the sphere is
    // inside, else is ANDed with clearMask.
    void cullSpheres(const float* spheres, uint64_t count, uint32_t* words, uint32_t setMask,
                     uint32_t clearMask) const;

    float planes[6][4] = {};
};

// World bounding sphere of a model-space sphere under the model matrix; never smaller than the
// transformed sphere, whatever the matrix.
void transformBoundingSphere(const Mat4& matrix, const float sphere[4], float out[4]);
