// The ambient occlusion: depth deinterleaving (two or four slices), the depth mips, occlusion at
// three qualities, three blurs and three ways to apply it. Deinterleaving, mips and occlusion address
// pixels by fragment position (no texture coordinates); the blurs and the apply passes sample.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> adaptiveScreenSpaceAmbientOcclusionRoutineEffects()
{
    // Every uniform block here is a dynamic one read by the fragment stage, in set 0 like all
    // bindings of these effects.
    const auto uniform = [](uint32_t binding) {
        return EffectBindingDesc{0, binding, kDynamicUniform, kFragment};
    };
    const auto image = [](uint32_t binding) { return EffectBindingDesc{0, binding, kImage, kFragment}; };
    // Builds each effect on the shared full-screen recipe with the routine's folder prefixed to
    // the shader; texCoords decides whether the texture-coordinate vertex shader stays.
    const auto effect = [](const std::string& name, const std::string& shader, bool texCoords,
                           std::vector<EffectBindingDesc> bindings)
    {
        EffectDesc desc =
            fullscreenEffect(name, "AdaptiveScreenSpaceAmbientOcclusionRoutine/" + shader, false);
        if (!texCoords)
        {
            // The position-only vertex shader and the one-attribute layout must change together,
            // since appendEffects checks the layout against what the SPIR-V declares.
            desc.vertexShader = "common/fullscreenPosition.vert.spv";
            desc.vertexLayout = {kPositionFormat};
        }
        // Replaces the bindings wholesale, so the image that fullscreenEffect put at binding 0 is
        // dropped; with oneImage, binding 0 becomes the uniform block and the image moves to
        // binding 1.
        desc.bindings = std::move(bindings);
        return desc;
    };
    // Shared by the three quality levels, which bind the same two blocks and two images.
    const std::vector<EffectBindingDesc> occlusion = {uniform(0), uniform(1), image(2), image(3)};
    const std::vector<EffectBindingDesc> oneImage = {uniform(0), image(1)};
    // List order is the order in which the effects are appended to the package.
    return {
        effect("ASSAODeinterleaveTwo", "deinterleaveTwo.frag.spv", false, oneImage),
        effect("ASSAODeinterleaveFour", "deinterleaveFour.frag.spv", false, oneImage),
        effect("ASSAOGenerateMip", "generateMip.frag.spv", false,
               {uniform(0), image(1), image(2), image(3), image(4)}),
        effect("ASSAOCalculateAOQualityLow", "calculateAOQualityLow.frag.spv", false, occlusion),
        effect("ASSAOCalculateAOQualityMedium", "calculateAOQualityMedium.frag.spv", false, occlusion),
        effect("ASSAOCalculateAOQualityHigh", "calculateAOQualityHigh.frag.spv", false, occlusion),
        effect("ASSAOBlurEdgeIgnorant", "blurEdgeIgnorant.frag.spv", true, oneImage),
        effect("ASSAOBlurEdgeAware", "blurEdgeAware.frag.spv", true, oneImage),
        effect("ASSAOBlurEdgeAwareWide", "blurEdgeAwareWide.frag.spv", true, oneImage),
        effect("ASSAOApplyEdgeIgnorant", "applyEdgeIgnorant.frag.spv", true, oneImage),
        effect("ASSAOApplyEdgeIgnorantHalf", "applyEdgeIgnorantHalf.frag.spv", true, oneImage),
        effect("ASSAOApplyEdgeAware", "applyEdgeAware.frag.spv", true, oneImage),
    };
}

} // namespace ts::content
