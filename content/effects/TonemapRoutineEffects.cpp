// The tonemap's curve (plain and against the average luminance) and its average-luminance chain.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> tonemapRoutineEffects()
{
    EffectDesc adaptive = fullscreenEffect("tonemapWithAverageLuminance",
                                           "TonemapRoutine/tonemapWithAverageLuminance.frag.spv", true);
    adaptive.bindings.push_back({0, 2, kImage, kFragment}); // the last luminance level
    return {
        fullscreenEffect("tonemap", "TonemapRoutine/tonemap.frag.spv", true),
        fullscreenEffect("calculateLogAvgLuminance2x2", "TonemapRoutine/calculateLogAvgLuminance2x2.frag.spv",
                         true),
        fullscreenEffect("downsampleLuminance2x2", "TonemapRoutine/downsampleLuminance2x2.frag.spv", true),
        adaptive,
    };
}

} // namespace ts::content
