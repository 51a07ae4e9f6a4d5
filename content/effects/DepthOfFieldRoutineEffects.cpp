// The depth of field: the CoC map and its reductions, the half-size colour, the near and far layers,
// the flood fill and the two composites.

#include "content/effects/EffectTable.h"

namespace ts::content
{

namespace
{

// A full-screen effect with texture coordinates and exactly these bindings of set 0.
EffectDesc withBindings(const std::string& name, const std::string& fragmentShader,
                        std::vector<EffectBindingDesc> bindings)
{
    EffectDesc effect = fullscreenEffect(name, "DepthOfFieldRoutine/" + fragmentShader, false);
    effect.bindings = std::move(bindings);
    return effect;
}

} // namespace

std::vector<EffectDesc> depthOfFieldRoutineEffects()
{
    const auto image = [](uint32_t binding) { return EffectBindingDesc{0, binding, kImage, kFragment}; };
    const auto uniform = [](uint32_t binding) {
        return EffectBindingDesc{0, binding, kDynamicUniform, kFragment};
    };
    return {
        withBindings("DOFGenerateCoCMap", "generateCoCMap.frag.spv", {image(0), uniform(1)}),
        withBindings("DOFDownsampleCoCMap", "downsampleCoCMap.frag.spv", {image(0)}),
        withBindings("DOFDownsampleColor", "downsampleColor.frag.spv", {image(0), image(1)}),
        withBindings("DOFProcessNearFarLayers", "processNearFarLayers.frag.spv",
                     {uniform(0), image(1), image(2), image(3)}),
        withBindings("DOFFloodFillBlur", "floodFillBlur.frag.spv", {image(0), image(1), uniform(2)}),
        withBindings("DOFCompositeFarField", "compositeFarField.frag.spv",
                     {uniform(0), image(1), image(2), image(3)}),
        withBindings("DOFCompositeNearField", "compositeNearField.frag.spv", {uniform(0), image(1)}),
    };
}

} // namespace ts::content
