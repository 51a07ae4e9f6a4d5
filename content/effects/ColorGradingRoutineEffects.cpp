// The colour grading through the "colorGradient" table, with and without sRGB encoding.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> colorGradingRoutineEffects()
{
    std::vector<EffectDesc> effects = {
        fullscreenEffect("colorGrading", "ColorGradingRoutine/colorGrading.frag.spv", false),
        fullscreenEffect("colorGradingWithSRGBConversion",
                         "ColorGradingRoutine/colorGradingWithSRGBConversion.frag.spv", false),
    };
    for (EffectDesc& effect : effects)
        effect.bindings.push_back({0, 1, kImage, kFragment}); // the colour table
    return effects;
}

} // namespace ts::content
