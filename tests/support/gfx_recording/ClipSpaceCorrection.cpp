#include "scene/ClipSpaceCorrection.h"

namespace ts
{

// Tests see the projection as the camera makes it.
const Mat4& clipSpaceCorrection()
{
    static const Mat4 correction{};
    return correction;
}

} // namespace ts
