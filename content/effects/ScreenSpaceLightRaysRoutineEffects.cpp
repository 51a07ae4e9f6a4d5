// The light rays: the colour mask from depth and colour, and the gather along the rays (the
// downsampling levels and the composite copy with the shared "textureToTexture").

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> screenSpaceLightRaysRoutineEffects()
{
    // Depth at binding 0, colour at 1, and the block after both at 2.
    EffectDesc mask = fullscreenEffect(
        "generateLightRayColorMask", "ScreenSpaceLightRaysRoutine/generateLightRayColorMask.frag.spv", false);
    mask.bindings.push_back({0, 1, kImage, kFragment});
    mask.bindings.push_back({0, 2, kDynamicUniform, kFragment});
    return {mask, fullscreenEffect("generateLightRays",
                                   "ScreenSpaceLightRaysRoutine/generateLightRays.frag.spv", true)};
}

} // namespace ts::content
