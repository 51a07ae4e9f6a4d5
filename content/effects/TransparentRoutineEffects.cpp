// The alpha-blended surfaces of the transparent routine, lit like the opaque ones.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> transparentRoutineEffects()
{
    return {litEffect("litTransparent", "TransparentRoutine/litTransparent.frag.spv")};
}

} // namespace ts::content
