// The alpha-blended surfaces of the transparent routine, lit like the opaque ones (every form).

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> transparentRoutineEffects()
{
    return {
        litEffect("litTransparent4", "TransparentRoutine/litTransparent4.frag.spv", 4, LightForm::ClusteredStorage),
        litEffect("litTransparent1", "TransparentRoutine/litTransparent1.frag.spv", 1, LightForm::ClusteredUniform),
        litEffect("litTransparentList4", "TransparentRoutine/litTransparentList4.frag.spv", 4,
                  LightForm::DirectionalList),
    };
}

} // namespace ts::content
