#include "scene/ClipSpaceCorrection.h"

namespace ts
{

const Mat4& clipSpaceCorrection()
{
    static const Mat4 correction{};
    return correction;
}

} // namespace ts
