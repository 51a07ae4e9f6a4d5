#pragma once

#include "scene/SceneMath.h"

namespace ts
{

// Multiplied on the left of a camera projection to reach the back end's clip space.
// Each back end library defines it once (Vulkan and OpenGL: Y flipped, depth 0..1; the recording test
// back end: identity).
const Mat4& clipSpaceCorrection();

} // namespace ts
