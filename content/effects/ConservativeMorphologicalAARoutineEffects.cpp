// The anti-aliasing: edge detection, refinement and combination (each with a one-channel variant)
// and the processing pass. They address pixels by fragment position: no texture coordinates.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> conservativeMorphologicalAARoutineEffects()
{
    // Binding 0 of set 0 is this dynamic uniform block in every effect below.
    const EffectBindingDesc block{0, 0, kDynamicUniform, kFragment};
    const auto image = [](uint32_t binding) { return EffectBindingDesc{0, binding, kImage, kFragment}; };
    const auto storage = [](uint32_t binding) {
        return EffectBindingDesc{0, binding, kStorageImage, kFragment};
    };
    // Built from scratch rather than with fullscreenEffect: the position-only vertex shader and
    // layout, no texture coordinates, and no bindings but the ones passed.
    const auto effect =
        [](const std::string& name, const std::string& shader, std::vector<EffectBindingDesc> bindings)
    {
        EffectDesc desc;
        desc.name = name;
        desc.vertexShader = "common/fullscreenPosition.vert.spv";
        desc.fragmentShader = "ConservativeMorphologicalAARoutine/" + shader;
        desc.vertexLayout = {kPositionFormat};
        desc.bindings = std::move(bindings);
        return desc;
    };
    // Each edges and combine variant binds the block, one input image and a storage image at
    // binding 2; the last pass takes two input images and moves its storage image to binding 3.
    return {
        effect("CMAAEdges0", "edges0.frag.spv", {block, image(1), storage(2)}),
        effect("CMAAEdges1", "edges1.frag.spv", {block, image(1), storage(2)}),
        effect("CMAAEdges1R8", "edges1R8.frag.spv", {block, image(1), storage(2)}),
        effect("CMAACombineEdges", "combineEdges.frag.spv", {block, image(1), storage(2)}),
        effect("CMAACombineEdgesR8", "combineEdgesR8.frag.spv", {block, image(1), storage(2)}),
        effect("CMAAProcessAndApply", "processAndApply.frag.spv", {block, image(1), image(2), storage(3)}),
    };
}

} // namespace ts::content
