// The depth pre-pass: solid surfaces, and alpha-tested ones whose cut-out texels leave no depth.

#include "content/effects/EffectTable.h"

namespace ts::content
{

namespace
{

EffectDesc depthEffect(const std::string& name, const std::string& vertexShader)
{
    EffectDesc effect;
    effect.name = name;
    effect.vertexShader = vertexShader;
    effect.fragmentShader = "ShadowMapRoutine/depthOnly.frag.spv";
    effect.vertexLayout = sceneVertexLayout();
    effect.bindings = {
        {0, 0, kDynamicUniform, kVertex}, // technique block
        {1, 0, kDynamicUniform, kVertex}, // item record
        {1, 1, kDynamicUniform, kVertex}, // view record
    };
    return effect;
}

} // namespace

std::vector<EffectDesc> zPrePassRoutineEffects()
{
    EffectDesc foliage = depthEffect("zPrePassFoliage", "ZPrePassRoutine/zPrePassFoliage.vert.spv");
    foliage.fragmentShader = "ZPrePassRoutine/zPrePassFoliage.frag.spv";
    foliage.bindings.push_back({2, 0, kImage, kFragment, 1, kAlbedoSemantic});
    return {depthEffect("zPrePass", "ZPrePassRoutine/zPrePass.vert.spv"), foliage};
}

} // namespace ts::content
