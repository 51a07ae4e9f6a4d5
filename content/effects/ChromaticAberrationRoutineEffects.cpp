// The chromatic aberration: colour channels read at their own scales.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> chromaticAberrationRoutineEffects()
{
    return {fullscreenEffect("chromaticAberration", "ChromaticAberrationRoutine/chromaticAberration.frag.spv",
                             true)};
}

} // namespace ts::content
