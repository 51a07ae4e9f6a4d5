// The vignette: the "vignette" mask blended over the image.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> vignetteRoutineEffects()
{
    return {fullscreenEffect("vignette", "VignetteRoutine/vignette.frag.spv", true)};
}

} // namespace ts::content
