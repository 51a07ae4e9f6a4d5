// The alpha-blended surfaces of the transparent routine, lit like the opaque ones (both forms).

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> transparentRoutineEffects()
{
    return {
        litEffect("litTransparent4", "TransparentRoutine/litTransparent4.frag.spv", 4, false),
        litEffect("litTransparent1", "TransparentRoutine/litTransparent1.frag.spv", 1, true),
    };
}

} // namespace ts::content
