#include "scene/ClipSpaceCorrection.h"

namespace ts
{

const Mat4& clipSpaceCorrection()
{
    // Y turned over, clip depth z mapped to 0.5 z + 0.5 w.
    static const Mat4 correction{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1}};
    return correction;
}

} // namespace ts
