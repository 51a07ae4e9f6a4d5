#include "scene/ClipSpaceCorrection.h"

namespace ts
{

const Mat4& clipSpaceCorrection()
{
    // The same clip space as the Vulkan back end (Y turned over, clip depth z mapped to 0.5 z + 0.5 w):
    // the device sets glClipControl to a 0..1 depth range, and images store the picture's top row first
    // as they do in Vulkan, so shaders, shadow matrices and sampled images agree between the two.
    static const Mat4 correction{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1}};
    return correction;
}

} // namespace ts
